#pragma once
// Window tests: one QApplication for the test program, an answerer for the
// modal boxes and dialogs a flow opens, and a fresh temporary folder.
#include <gtest/gtest.h>

#include <QApplication>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QtTest/QTest>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <unistd.h>
#include <vector>

#include "gui/lvtab_window.hpp"
#include "gui/qt_dialogs.hpp"
#include "support/temp_dir.hpp"

namespace lvtest {

class QtEnvironment : public ::testing::Environment {
public:
    void SetUp() override {
        const char* platform = std::getenv("QT_QPA_PLATFORM");
        if (!platform || std::string(platform) == "offscreen") {
            // One screen of 1024 x 768, the smallest display the windows are made for.
            static const std::string config =
                (std::filesystem::temp_directory_path() / ("lv_gui_screen_" + std::to_string(getpid()) + ".json"))
                    .string();
            std::ofstream(config) << R"({"screens": [{"name": "Bildschirm", "x": 0, "y": 0, "width": 1024,)"
                                     R"( "height": 768, "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1}]})";
            configFile_ = config;
            setenv("QT_QPA_PLATFORM", ("offscreen:configfile=" + config).c_str(), 1);
        }
        static int argc = 1;
        static char name[] = "test_gui";
        static char* argv[] = {name, nullptr};
        app_ = new QApplication(argc, argv);
    }
    void TearDown() override {
        delete app_;
        app_ = nullptr;
        if (!configFile_.empty()) std::filesystem::remove(configFile_);
    }

private:
    QApplication* app_ = nullptr;
    std::string configFile_;
};

// Answers every modal box and file dialog as it appears, in the order they
// come; records what each box said.
class Answerer {
public:
    struct Box {
        QString text;
        QMessageBox::Icon icon;
        QString title;
    };
    std::vector<Box> boxes;
    // For questions: true = Yes, false = No; missing answers are Yes. Other boxes get OK.
    std::deque<bool> answers;
    // For file dialogs: the file to take, or "" to cancel.
    std::deque<QString> files;
    // Called while a message box is open (to look at the windows meanwhile).
    std::function<void(const QString& text)> duringBox;
    int fileDialogs = 0;
    // The name filters each file dialog offered, in their order.
    std::vector<QStringList> nameFilters;

    Answerer() {
        timer_.setInterval(5);
        QObject::connect(&timer_, &QTimer::timeout, [this] { poll(); });
        timer_.start();
    }

private:
    void poll() {
        QWidget* w = QApplication::activeModalWidget();
        if (!w) return;
        if (auto* box = qobject_cast<QMessageBox*>(w)) {
            if (!box->isVisible()) return;
            boxes.push_back({box->text(), box->icon(), box->windowTitle()});
            if (duringBox) duringBox(box->text());
            QAbstractButton* b = box->button(QMessageBox::Ok);
            if (box->button(QMessageBox::Yes)) {
                bool yes = answers.empty() ? true : answers.front();
                if (!answers.empty()) answers.pop_front();
                b = box->button(yes ? QMessageBox::Yes : QMessageBox::No);
            }
            if (b)
                b->click();
            else
                box->reject();
        } else if (auto* dlg = qobject_cast<QFileDialog*>(w)) {
            if (!dlg->isVisible()) return;
            QString f;
            if (dlg == lastDialog_) {
                f = lastFile_;  // still open: the same answer again
            } else {
                ++fileDialogs;
                nameFilters.push_back(dlg->nameFilters());
                f = files.empty() ? QString() : files.front();
                if (!files.empty()) files.pop_front();
                lastDialog_ = dlg;
                lastFile_ = f;
            }
            if (f.isEmpty()) {
                dlg->reject();
                return;
            }
            dlg->selectFile(f);
            static_cast<QDialog*>(dlg)->accept();  // QFileDialog::accept checks the name
        }
    }
    QTimer timer_;
    QPointer<QFileDialog> lastDialog_;
    QString lastFile_;
};

using lv::testing::TempDir;

inline std::string readAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// A window's widget (or timer) by its object name; the test fails when it has none.
template <class T> T* child(const QObject* w, const char* name) {
    T* c = w->findChild<T*>(QString::fromLatin1(name));
    EXPECT_NE(c, nullptr) << name;
    return c;
}

// A GAEB 90 record: type in columns 1-2, fields at 1-based columns, 80 wide.
inline std::string gaeb90Record(const std::string& type, std::initializer_list<std::pair<int, std::string>> fields) {
    std::string s(80, ' ');
    s.replace(0, 2, type);
    for (const auto& [col, text] : fields) s.replace(col - 1, text.size(), text);
    return s;
}

// lvtab's main window, shown, with what it opens and how it ends recorded.
struct LvtabUnderTest {
    lv::gui::LvtabWindow w;
    std::vector<std::string> opened;
    std::vector<int> ended;
    // `active`: the window also takes the focus, as keys and drops need.
    explicit LvtabUnderTest(bool active = false) {
        w.openDocument = [this](const std::string& p) {
            opened.push_back(p);
            return true;
        };
        w.endProgram = [this](int code) { ended.push_back(code); };
        w.show();
        if (active) {
            w.activateWindow();
            EXPECT_TRUE(QTest::qWaitForWindowActive(&w));
        }
    }
    template <class T> T* c(const char* name) { return child<T>(&w, name); }
};

}  // namespace lvtest
