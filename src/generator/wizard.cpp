#include "generator/wizard.hpp"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>

#include "generator/bid_writer.hpp"
#include "generator/output_formats.hpp"
#include "generator/price_check.hpp"
#include "generator/price_formulas.hpp"
#include "generator/xlsx_table.hpp"
#include "platform/files.hpp"
#include "platform/timeutil.hpp"
#include "spreadsheet/ods_reader.hpp"
#include "spreadsheet/xlsx_reader.hpp"

namespace lv {

const char* const kPositionSheet = "Positionsteil";

namespace {

bool endsWithNoCase(const std::string& s, const std::string& suffix) {
    if (s.size() < suffix.size()) return false;
    for (std::size_t i = 0; i < suffix.size(); ++i) {
        char a = s[s.size() - suffix.size() + i], b = suffix[i];
        if (a >= 'A' && a <= 'Z') a = static_cast<char>(a - 'A' + 'a');
        if (a != b) return false;
    }
    return true;
}

}  // namespace

BidWizard::BidWizard(Dialogs& dialogs, RegionalSettings rs)
    : dialogs_(dialogs), rs_(std::move(rs)), tableDecimal_(rs_.decimal) {}
BidWizard::~BidWizard() = default;

bool BidWizard::choose_xls(const std::string& path) {
    settings.WorkbookPath = path;
    settings.Tender = TenderFacts{};
    workbook_.reset();
    sheet_ = nullptr;
    csvTable_.reset();
    csv_ = false;
    tableDecimal_ = rs_.decimal;
    recomputedNotice_.clear();
    weiter2_ = false;
    if (!fileExists(path)) {
        dialogs_.error("Die Datei " + path + " wurde nicht gefunden.");
        return false;
    }
    if (!isRegularFile(path)) {  // a pipe or device would be waited on forever
        dialogs_.error("Die Datei " + path + " ist keine gewöhnliche Datei und kann nicht als Mappe gelesen werden.");
        return false;
    }
    try {
        if (endsWithNoCase(path, ".csv")) {
            PositionTable t;
            std::error_code ec;
            if (const std::uintmax_t size = std::filesystem::file_size(path, ec); !ec && size > kMaxCsvBytes) {
                dialogs_.error("Die Datei " + path + " ist mit " + std::to_string(size >> 20) +
                               " MB zu groß: gelesen werden CSV-Dateien bis " + std::to_string(kMaxCsvBytes >> 20) +
                               " MB.");
                return false;
            }
            loadFromCsv(t, csvFileText(readFile(path, kMaxCsvBytes)), rs_.list);
            settings.UsedRows = t.rowCount();
            if (t.allEmpty()) {
                dialogs_.error("Die Datei " + path + " enthält keine Zeilen.");
                return false;
            }
            // A CSV file holds its numbers as the program that saved it
            // wrote them, whatever this desktop's settings are.
            std::string why;
            const std::optional<char> decimal = gen::csvDecimal(t, rs_.decimal, why);
            if (!decimal) {
                dialogs_.error("Die Datei " + path + " wird nicht gelesen.\n\n" + why);
                return false;
            }
            tableDecimal_ = *decimal;
            csv_ = true;
            csvTable_ = std::move(t);
        } else {
            // The sheet is streamed straight into the table; anything that
            // stream cannot take goes through the full reader, which also
            // names what is wrong with the file.
            // LibreOffice's own format is known by its extension.
            const bool ods = endsWithNoCase(path, ".ods");
            PositionTable t;
            gen::PriceCells priceCells;
            bool streamed = false;
            try {
                if (ods)
                    loadFromOds(t, path, rs_, kPositionSheet, xl::kMaxUncompressedBytes, &settings.Tender);
                else
                    loadFromXlsx(t, path, rs_, kPositionSheet, xl::kMaxUncompressedBytes, &settings.Tender,
                                 &priceCells);
                streamed = true;
            } catch (const std::exception&) {
            }
            if (!streamed)
                return openWorkbook(std::make_unique<xl::Workbook>(ods ? xl::readOds(path) : xl::readXlsx(path)));
            if (t.allEmpty()) {
                dialogs_.error("Das Tabellenblatt \"" + std::string(kPositionSheet) + "\" der Mappe " + path +
                               " ist leer.");
                return false;
            }
            settings.UsedRows = t.rowCount() + t.rowOffset();
            // The prices as the workbook's own formulas give them, not as a
            // program that does not recalculate left them.
            recomputedNotice_ = gen::recomputedNotice(gen::recomputePrices(priceCells, t, rs_.decimal));
            csvTable_ = std::move(t);
        }
    } catch (const std::exception& e) {
        dialogs_.error(failureText("Starten von Excel\n\n", e));
        return false;
    }
    weiter2_ = true;
    return true;
}

bool BidWizard::openWorkbook(std::unique_ptr<xl::Workbook> wb) {
    const std::string& path = settings.WorkbookPath;
    weiter2_ = false;
    csv_ = false;
    tableDecimal_ = rs_.decimal;
    recomputedNotice_.clear();
    try {
        const xl::Worksheet* ws = wb->findSheet(kPositionSheet);
        if (!ws)
            throw xl::XlsxError("Die Mappe " + path + " enthält kein Tabellenblatt \"" + kPositionSheet + "\".");
        if (ws->usedRange().empty()) {
            dialogs_.error("Das Tabellenblatt \"" + std::string(kPositionSheet) + "\" der Mappe " + path +
                           " ist leer.");
            return false;
        }
        settings.UsedRows = ws->usedRange().rowCount();
        recomputedNotice_ = gen::recomputedNotice(gen::recomputePrices(*wb->findSheet(kPositionSheet)));
        sheet_ = ws;
        settings.Tender = wb->tenderFacts();
        workbook_ = std::move(wb);
    } catch (const std::exception& e) {
        dialogs_.error(failureText("Starten von Excel\n\n", e));
        return false;
    }
    weiter2_ = true;
    return true;
}

std::string BidWizard::firstPositionText(int row) {
    if (sheet_) {
        if (row < 1 || row > xl::Worksheet::kMaxRows) return std::string();
        return cellText(sheet_->cell(row, 1), rs_);
    }
    if (csvTable_) return std::string(csvTable_->worksheetCell(0, row));
    return std::string();
}

int BidWizard::firstPositionRow(int from) {
    // A position row as the writers take it: a position number in column A
    // and a quantity in column C (group headings have a number only).
    auto quantity = [&](int row) -> std::string {
        if (sheet_) return cellText(sheet_->cell(row, 3), rs_);
        if (csvTable_) return std::string(csvTable_->worksheetCell(2, row));
        return std::string();
    };
    const long last = sheet_ ? sheet_->lastRow()
                      : csvTable_ ? csvTable_->worksheetRow(csvTable_->rowCount() - 1)
                                  : 0;
    for (int row = std::max(from, 2); row <= last && row <= 65000; ++row) {
        const std::string text = firstPositionText(row);
        if (qualifiesAsPosition(text) && pos_toolong(text) >= 1 && !quantity(row).empty()) return row;
    }
    return 0;
}

bool BidWizard::pos_check(int row) {
    std::string text;
    try {
        text = firstPositionText(row);
    } catch (const std::exception& e) {
        dialogs_.error(failureText("Assist2, GetCell\n\n", e));
        text.clear();
    }
    if (!qualifiesAsPosition(text)) return false;
    if (row < BidSettings::kMinRow || row > BidSettings::kMaxTypedRow) return false;
    int len = pos_toolong(text);
    if (len < 1) return false;
    settings.FirstColumn = 1;
    settings.FirstRow = row;
    const FormatChoice choice = chooseBidFormat("", "", settings.Tender.format, len);
    settings.Kind = choice.format->kind;
    kindByNumber_ = choice.byNumber;
    return true;
}

bool BidWizard::spin_check(int row) {
    settings.FirstRow = row;
    weiter3_ = pos_check(row);
    return weiter3_;
}

bool BidWizard::Weiter3() {
    if (!entry_check(settings, dialogs_)) return false;
    // The notice explains a choice made by the first position number only.
    const std::string_view notice = outputFormat(settings.Kind).notice;
    if (!notice.empty() && kindByNumber_) dialogs_.info(std::string(notice));
    columnList.clear();
    int c = settings.FirstColumn;
    columnList.emplace_back("Positionsnummern", Number2ABC(c, dialogs_));
    columnList.emplace_back("Positionstexte", Number2ABC(c + 1, dialogs_));
    columnList.emplace_back("Mengen", Number2ABC(c + 2, dialogs_));
    columnList.emplace_back("Mengeneinheiten", Number2ABC(c + 3, dialogs_));
    columnList.emplace_back("Preise", Number2ABC(c + 4, dialogs_) + " und " + Number2ABC(c + 5, dialogs_));
    return true;
}

void BidWizard::chooseFormat(OutputKind kind) {
    settings.Kind = kind;
    kindByNumber_ = false;
}

namespace {

// ".d84, .p84 oder .x84", from the table of formats.
std::string bidExtensions() {
    std::string list;
    const auto formats = outputFormats();
    for (std::size_t i = 0; i < formats.size(); ++i) {
        if (i > 0) list += i + 1 == formats.size() ? " oder " : ", ";
        list += "." + std::string(formats[i].extension);
    }
    return list;
}

bool samePath(const std::string& a, const std::string& b) {
    std::error_code ec;
    return std::filesystem::equivalent(a, b, ec) && !ec;
}

}  // namespace

bool BidWizard::DateiSpeichern(const std::string& path) {
    weiter4_ = false;
    // A bid never goes under another file's kind of name, and never over
    // the workbook it is made from (also through a link).
    if (!baseName(path).empty() && !formatForFileName(path)) {
        dialogs_.error(path + " ist kein Name für eine Angebotsdatei: die Endung muss " + bidExtensions() + " sein.");
        return false;
    }
    if (!settings.WorkbookPath.empty() && samePath(path, settings.WorkbookPath)) {
        dialogs_.error(path + " ist die Mappe selbst, aus der das Angebot entsteht; sie wird nicht überschrieben.");
        return false;
    }
    // Tried the way the run will create it, so that every reason it cannot
    // be created (a name too long, a full folder, no permission) shows here.
    const int err = baseName(path).empty() ? EISDIR : AtomicFile::probe(path);
    if (err != 0) {
        dialogs_.error(path + " kann nicht erstellt werden!" + "\r" + "Fehler: " + std::to_string(err));
        return false;
    }
    settings.OutputPath = path;
    weiter4_ = true;
    return true;
}

std::string BidWizard::tenderUnknownNotice() const {
    if (csv_ || settings.Tender.known() || settings.WorkbookPath.empty()) return std::string();
    const OutputFormat& format = outputFormat(settings.Kind);
    return "Die Mappe kennt ihre Ausschreibung nicht mehr: die Angaben zur Ausschreibung in ihren "
           "Dokumenteigenschaften fehlen (manche Tabellenprogramme verwerfen sie beim Speichern).\n\n"
           "Das Angebot wird deshalb im Format " + std::string(format.name) +
           (kindByNumber_ ? " erstellt, das die Länge der Positionsnummern wählt" : " erstellt, wie gewählt") +
           "; Gliederung und Kennungen werden aus den Positionsnummern abgeleitet, nicht aus der Ausschreibung "
           "übernommen. Bitte prüfen, ob das Angebot zur Ausschreibung passt.";
}

BidRunResult BidWizard::run() {
    BidRunResult result;
    result.outputPath = settings.OutputPath;
    using gen::kAbort;
    try {
        PositionTable loaded;
        const PositionTable* table = nullptr;
        if (sheet_) {
            loadFromWorksheet(loaded, *sheet_, rs_);
            table = &loaded;
        } else if (csvTable_) {
            table = &*csvTable_;
        } else {
            dialogs_.error("Es ist keine Mappe geöffnet." + kAbort);
            return result;
        }
        const std::string firstPosition = firstPositionText(settings.FirstRow);
        // One run per program: the workbook is not needed any more.
        workbook_.reset();
        sheet_ = nullptr;
        settings.UsedRows = table->rowCount();
        result.rows = table->rowCount();

        // The numbers as the table writes them; prices that cannot be right
        // stop the run before any file exists.
        RegionalSettings numbers = rs_;
        numbers.decimal = tableDecimal_;
        numbers.thousands = tableDecimal_ == ',' ? '.' : ',';
        bool warned = false;
        if (const int first = FindFirstPosition(*table, firstPosition); first >= 0) {
            const gen::PriceCheckResult check =
                gen::checkPrices(*table, first, numbers.decimal, numbers.thousands, dialogs_);
            if (check.refused) return result;
            warned = check.warned;
        }
        if (!recomputedNotice_.empty()) {
            dialogs_.warning(recomputedNotice_);
            warned = true;
        }

        // A name chosen as the first free one is taken only if still free
        // when the bid is complete: a second run meanwhile gets the next.
        AtomicFile file(settings.OutputPath, !settings.OutputNameIsFree);
        gen::FileSink sink(file);
        const auto writer = outputFormat(settings.Kind).makeWriter(settings, numbers, dialogs_, sink);
        writer->run(*table, firstPosition, now());
        // told once the bid is complete: a stopped run has other news
        if (const std::string notice = tenderUnknownNotice(); !notice.empty()) {
            dialogs_.warning(notice);
            warned = true;
        }
        const bool problems = warned || writer->problemsReported();
        sink.flush();
        if (settings.OutputNameIsFree) {
            // the next free name after the workbook's, as the first one was
            const std::string folder = folderOf(settings.WorkbookPath), stem = stemOf(settings.WorkbookPath),
                              extension = "." + std::string(outputFormat(settings.Kind).extension);
            for (int attempt = 0; !file.commitUnlessTaken(); ++attempt) {
                if (attempt == 100) throw DateiFehler("Die Datei " + settings.OutputPath + " besteht bereits.");
                settings.OutputPath = freeOutputName(folder, stem, extension);
                file.retarget(settings.OutputPath);
            }
            result.outputPath = settings.OutputPath;
        } else {
            file.commit();
        }
        result.status = problems ? BidRunResult::DoneWithProblems : BidRunResult::Done;
    } catch (const gen::RunStopped&) {
        result.status = BidRunResult::Stopped;
    } catch (const DateiFehler& e) {
        // says what happened to which file ("Der Datenträger ist voll: …")
        dialogs_.error(e.what() + kAbort);
        result.status = BidRunResult::Stopped;
    } catch (const std::bad_alloc&) {
        dialogs_.error("Der Arbeitsspeicher reicht für dieses Angebot nicht aus; es wurde keine Angebotsdatei "
                       "geschrieben." + kAbort);
        result.status = BidRunResult::Stopped;
    } catch (const std::exception& e) {
        dialogs_.error(failureText("", e) + kAbort);
        result.status = BidRunResult::Stopped;
    }
    return result;
}

}  // namespace lv
