#include "generator/wizard.hpp"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <optional>

#include "generator/bid_entries.hpp"
#include "generator/bid_writer.hpp"
#include "generator/output_formats.hpp"
#include "generator/text.hpp"
#include "generator/workbook_inputs.hpp"
#include "generator/price_check.hpp"
#include "generator/price_formulas.hpp"
#include "platform/codepage.hpp"
#include "platform/files.hpp"
#include "platform/text.hpp"
#include "platform/timeutil.hpp"

namespace lv {

const char* const kPositionSheet = "Positionsteil";

BidWizard::BidWizard(Dialogs& dialogs, RegionalSettings rs)
    : dialogs_(dialogs), rs_(std::move(rs)), tableDecimal_(rs_.decimal) {}
BidWizard::~BidWizard() = default;

// A CSV file read into the table, its decimal separator found from its
// content; false (with the message) when it cannot be read.
bool BidWizard::readCsv(const WorkbookInput& input, const std::string& path) {
    PositionTable t;
    std::error_code ec;
    if (const std::uintmax_t size = std::filesystem::file_size(path, ec); !ec && size > kMaxCsvBytes) {
        dialogs_.error("Die Datei " + path + " ist mit " + std::to_string(size >> 20) +
                       " MB zu groß: gelesen werden CSV-Dateien bis " + std::to_string(kMaxCsvBytes >> 20) + " MB.");
        return false;
    }
    input.stream(t, path, rs_, kPositionSheet, nullptr, nullptr, nullptr);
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
    return true;
}

bool BidWizard::choose_xls(const std::string& path) {
    settings.WorkbookPath = path;
    // Taken before reading: a save while it is read shows as a change.
    readStamp_ = stampOf(path);
    settings.Tender = TenderFacts{};
    settings.BidderEntries.clear();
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
    const WorkbookInput& input = workbookInputFor(path);
    try {
        if (input.text) {
            if (!readCsv(input, path)) return false;
        } else {
            // The sheet is streamed straight into the table; anything that
            // stream cannot take goes through the full reader, which also
            // names what is wrong with the file.
            PositionTable t;
            gen::PriceCells priceCells;
            bool streamed = false;
            try {
                input.stream(t, path, rs_, kPositionSheet, &settings.Tender, &priceCells, nullptr);
                streamed = true;
            } catch (const std::exception&) {}
            if (!streamed) return openWorkbook(std::make_unique<xl::Workbook>(input.readFull(path)));
            if (t.allEmpty()) {
                dialogs_.error("Das Tabellenblatt \"" + std::string(kPositionSheet) + "\" der Mappe " + path +
                               " ist leer.");
                return false;
            }
            settings.UsedRows = t.rowCount() + t.rowOffset();
            settings.BidderEntries = gen::readBidderEntries(path, rs_, input.format == WorkbookFormat::Ods);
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
        if (!ws) throw xl::XlsxError("Die Mappe " + path + " enthält kein Tabellenblatt \"" + kPositionSheet + "\".");
        if (ws->usedRange().empty()) {
            dialogs_.error("Das Tabellenblatt \"" + std::string(kPositionSheet) + "\" der Mappe " + path +
                           " ist leer.");
            return false;
        }
        settings.UsedRows = ws->usedRange().rowCount();
        recomputedNotice_ = gen::recomputedNotice(gen::recomputePrices(*wb->findSheet(kPositionSheet)));
        sheet_ = ws;
        settings.Tender = wb->tenderFacts();
        settings.BidderEntries = gen::bidderEntriesOf(*wb, rs_);
        workbook_ = std::move(wb);
    } catch (const std::exception& e) {
        dialogs_.error(failureText("Starten von Excel\n\n", e));
        return false;
    }
    weiter2_ = true;
    return true;
}

// Rows are worksheet rows, counted from 1. Column A is 1 for the sheet but 0 for the table.
std::string BidWizard::firstPositionText(int row) {
    if (sheet_) {
        if (row < 1 || row > xl::Worksheet::kMaxRows) return std::string();
        return cellText(sheet_->cell(row, 1), rs_);
    }
    if (csvTable_) return std::string(csvTable_->worksheetCell(0, row));
    return std::string();
}

int BidWizard::firstPositionRow(int from) {
    const long last = sheet_ ? sheet_->lastRow() : csvTable_ ? csvTable_->worksheetRow(csvTable_->rowCount() - 1) : 0;
    for (int row = std::max(from, 2); row <= last && row <= 65000; ++row)
        if (isPositionRow(row)) return row;
    return 0;
}

bool BidWizard::isPositionRow(int row) {
    // A position row as the writers take it: a position number in column A
    // and a quantity in column C (group headings have a number only).
    const std::string text = firstPositionText(row);
    return qualifiesAsPosition(text) && pos_toolong(text) >= 1 && !cellAt(3, row).empty();
}

// The column, row and format settings change only when the row is accepted. A cell that cannot be
// read is reported and then treated as an empty text.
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
    // The length of the first position number goes into the choice beside the tender's own format.
    // This replaces a kind set earlier by chooseFormat, so that call has to come after the last
    // row check.
    const FormatChoice choice = chooseBidFormat("", "", settings.Tender.format, len);
    settings.Kind = choice.format->kind;
    kindByNumber_ = choice.byNumber;
    return true;
}

bool BidWizard::spin_check(int row) {
    // Kept even when the row is rejected; the result of the check is what tells whether it may be
    // used.
    settings.FirstRow = row;
    weiter3_ = pos_check(row);
    return weiter3_;
}

bool BidWizard::Weiter3() {
    if (!entry_check(settings, dialogs_)) return false;
    warnPositionsAbove();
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

// Clearing the flag also keeps Weiter3 from showing the notice, which belongs to a choice made by
// number.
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
        dialogs_.error(path + " kann nicht erstellt werden!" + "\r" + "Fehler: " + std::to_string(err) + " (" +
                       errorReason(err) + ")");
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
           "Das Angebot wird deshalb im Format " +
           std::string(format.name) +
           (kindByNumber_ ? " erstellt, das die Länge der Positionsnummern wählt" : " erstellt, wie gewählt") +
           "; Gliederung und Kennungen werden aus den Positionsnummern abgeleitet, nicht aus der Ausschreibung "
           "übernommen. Bitte prüfen, ob das Angebot zur Ausschreibung passt.";
}

BidRunResult BidWizard::run() {
    BidRunResult result;
    result.outputPath = settings.OutputPath;
    using gen::kAbort;
    try {
        if (!rereadIfChanged(result.reread)) return result;
        const PositionTable* table = bidTable(dialogs_);
        if (!table) return result;
        const std::string firstPosition = firstPositionText(settings.FirstRow);
        settings.UsedRows = table->rowCount();
        result.rows = table->rowCount();

        // The numbers as the table writes them; prices that cannot be right
        // stop the run before any file exists.
        RegionalSettings numbers = rs_;
        numbers.decimal = tableDecimal_;
        numbers.thousands = tableDecimal_ == ',' ? '.' : ',';
        bool warned = false;
        if (!pricesAccepted(*table, firstPosition, numbers, warned)) return result;

        std::optional<AtomicFile> opened;
        openOutput(opened);
        AtomicFile& file = *opened;
        gen::FileSink sink(file);
        const auto writer = outputFormat(settings.Kind).makeWriter(settings, numbers, dialogs_, sink);
        writer->run(*table, firstPosition, now());
        bool problems = noticesAfterWriting(*table, firstPosition) || warned || writer->problemsReported();
        result.summary = writer->summary();
        if (const std::string unpriced = unpricedText(result.summary); !unpriced.empty()) {
            // A bid is binding: one without prices goes out only on purpose.
            if (askUnpriced) {
                if (!dialogs_.askYesNo(unpriced + "\n\nSoll die Angebotsdatei trotzdem erstellt werden?")) {
                    result.status = BidRunResult::Declined;
                    return result;  // the temporary file is discarded
                }
            } else {
                dialogs_.warning(unpriced);
            }
            problems = true;
        }
        sink.flush();
        commitOutput(file, result);
        result.status = problems ? BidRunResult::DoneWithProblems : BidRunResult::Done;
    } catch (const gen::RunStopped&) {
        result.status = BidRunResult::Stopped;
    } catch (const FileError& e) {
        // says what happened to which file ("Der Datenträger ist voll: …")
        dialogs_.error(e.what() + kAbort);
        result.status = BidRunResult::Stopped;
    } catch (const std::bad_alloc&) {
        dialogs_.error(
            "Der Arbeitsspeicher reicht für dieses Angebot nicht aus; es wurde keine Angebotsdatei "
            "geschrieben." +
            kAbort);
        result.status = BidRunResult::Stopped;
    } catch (const std::exception& e) {
        dialogs_.error(failureText("", e) + kAbort);
        result.status = BidRunResult::Stopped;
    }
    return result;
}

// Whether the table's prices may go into a bid (checked before any file
// exists); `warned` when the check or a recomputation said something.
bool BidWizard::pricesAccepted(const PositionTable& table, const std::string& firstPosition,
                               const RegionalSettings& numbers, bool& warned) {
    if (const int first = FindFirstPosition(table, firstPosition); first >= 0) {
        const gen::PriceCheckResult check =
            gen::checkPrices(table, first, numbers.decimal, numbers.thousands, dialogs_);
        if (check.refused) return false;
        warned = check.warned;
    }
    if (!recomputedNotice_.empty()) {
        dialogs_.warning(recomputedNotice_);
        warned = true;
    }
    return true;
}

// The next free name after the workbook's, as the first one was.
std::string BidWizard::nextFreeOutputName() const {
    return freeOutputName(folderOf(settings.WorkbookPath), stemOf(settings.WorkbookPath),
                          "." + std::string(outputFormat(settings.Kind).extension));
}

// A name chosen as the first free one is taken only if still free when the
// bid is complete: a second run meanwhile gets the next.
void BidWizard::openOutput(std::optional<AtomicFile>& opened) {
    // Another run may have taken the free name while this one read and checked.
    if (settings.OutputNameIsFree && fileExists(settings.OutputPath)) settings.OutputPath = nextFreeOutputName();
    for (int attempt = 0; !opened; ++attempt) {
        try {
            opened.emplace(settings.OutputPath, !settings.OutputNameIsFree);
        } catch (const FileError&) {
            if (!settings.OutputNameIsFree || attempt == 100 || !fileExists(settings.OutputPath)) throw;
            settings.OutputPath = nextFreeOutputName();
        }
    }
}

// The warnings once the bid is complete: an unknown tender, what the bidder
// owes besides prices, and what the format cannot take. Whether any was given.
bool BidWizard::noticesAfterWriting(const PositionTable& table, const std::string& firstPosition) {
    bool problems = false;
    // told once the bid is complete: a stopped run has other news
    if (const std::string notice = tenderUnknownNotice(); !notice.empty()) {
        dialogs_.warning(notice);
        problems = true;
    }
    if (const std::string empty = gen::emptyEntriesText(settings.BidderEntries); !empty.empty()) {
        dialogs_.warning(empty);
        problems = true;
    }
    const bool entries = std::any_of(settings.BidderEntries.begin(), settings.BidderEntries.end(),
                                     [](const BidderEntry& e) { return !e.entry.empty(); });
    const bool components = gen::componentCount(table, FindFirstPosition(table, firstPosition), settings.Tender) > 0;
    if (const std::string lost = gen::notCarriedText(settings.Kind, entries, components); !lost.empty()) {
        dialogs_.warning(lost);
        problems = true;
    }
    return problems;
}

// The complete bid under its name: a free name taken only if still free.
void BidWizard::commitOutput(AtomicFile& file, BidRunResult& result) {
    if (settings.OutputNameIsFree) {
        for (int attempt = 0; !file.commitUnlessTaken(); ++attempt) {
            if (attempt == 100) throw FileError("Die Datei " + settings.OutputPath + " besteht bereits.");
            settings.OutputPath = nextFreeOutputName();
            file.retarget(settings.OutputPath);
        }
        result.outputPath = settings.OutputPath;
    } else {
        file.commit();
    }
}

// ------------------------------------------------- looking before sending

namespace {

// Drops what it is given: a run that only counts.
class NullSink : public gen::RecordSink {
public:
    void write(std::string_view) override {}
};

// 232653,36 as "232.653,36" in the regional notation.
std::string moneyText(long long cents, const RegionalSettings& rs) {
    const bool negative = cents < 0;
    const unsigned long long v =
        negative ? 0ULL - static_cast<unsigned long long>(cents) : static_cast<unsigned long long>(cents);
    std::string whole = std::to_string(v / 100), grouped;
    for (std::size_t i = 0; i < whole.size(); ++i) {
        if (i > 0 && (whole.size() - i) % 3 == 0 && rs.thousands != 0) grouped += rs.thousands;
        grouped += whole[i];
    }
    const unsigned long long c = v % 100;
    return (negative ? "-" : "") + grouped + rs.decimal + static_cast<char>('0' + c / 10) +
           static_cast<char>('0' + c % 10);
}

}  // namespace

std::vector<std::string> summaryLines(const gen::BidSummary& sum, const BidSettings& settings,
                                      const RegionalSettings& rs) {
    std::vector<std::string> lines;
    lines.push_back("Positionen: " + std::to_string(sum.positions) +
                    ", davon mit Einzelpreis: " + std::to_string(sum.priced));
    const std::string currency = settings.Currency.empty() ? std::string() : " " + settings.Currency;
    if (sum.totalsKnown) {
        const std::string percent = sum.discountShown.empty() ? std::string() : " (" + sum.discountShown + ")";
        if (sum.discountCarried) {
            lines.push_back("Summe vor Nachlass: " + moneyText(sum.beforeDiscountCents, rs) + currency);
            lines.push_back("Nachlass" + percent + ": " + moneyText(sum.discountCents, rs) + currency);
            lines.push_back("Summe nach Nachlass: " + moneyText(sum.netCents, rs) + currency);
        } else if (sum.discountGiven) {
            lines.push_back("Nachlass " +
                            (percent.empty() ? moneyText(sum.discountCents, rs) + currency : sum.discountShown) +
                            ": nicht übergeben, das Format hat kein Feld dafür");
        }
        lines.push_back("Summe netto: " + moneyText(sum.netCents, rs) + currency);
        lines.push_back("Mehrwertsteuer (" + std::to_string(settings.VatPercent) +
                        " %): " + moneyText(sum.vatCents, rs) + currency);
        lines.push_back("Summe brutto: " + moneyText(sum.grossCents(), rs) + currency);
    }
    lines.push_back("Format: " + std::string(outputFormat(settings.Kind).title));
    lines.push_back("Datei: " + settings.OutputPath);
    return lines;
}

std::string unpricedText(const gen::BidSummary& sum) {
    const long n = sum.unpricedCount();
    if (n <= 0) return {};
    std::string text = std::to_string(n) + " von " + std::to_string(sum.positions) +
                       (sum.positions == 1 ? " Position" : " Positionen") + (n == 1 ? " hat" : " haben") +
                       " keinen Einzelpreis (0 oder leer): ";
    for (std::size_t i = 0; i < sum.unpriced.size(); ++i) {
        if (i > 0) text += ", ";
        text += sum.unpriced[i].position + " (Zeile " + std::to_string(sum.unpriced[i].worksheetRow) + ")";
    }
    if (n > static_cast<long>(sum.unpriced.size()))
        text += " und " + std::to_string(n - static_cast<long>(sum.unpriced.size())) + " weitere";
    return text + ".";
}

std::string rereadText(const std::string& workbookPath) {
    return "Die Mappe " + baseName(workbookPath) + " wurde seit dem Lesen geändert und wird neu gelesen.";
}

std::optional<BidWizard::FileStamp> BidWizard::stampOf(const std::string& path) {
    std::error_code ec;
    FileStamp stamp;
    stamp.time = std::filesystem::last_write_time(path, ec);
    if (ec) return std::nullopt;
    stamp.size = std::filesystem::file_size(path, ec);
    if (ec) return std::nullopt;
    return stamp;
}

bool BidWizard::rereadIfChanged(bool& reread) {
    reread = false;
    const std::string path = settings.WorkbookPath;
    if (!readStamp_ || path.empty()) return true;
    if (const auto stamp = stampOf(path); stamp && *stamp == *readStamp_) return true;
    dialogs_.setStatus(rereadText(path));
    // The entries of steps 2 and 3 stay; what the workbook says is read anew.
    BidSettings kept = settings;
    const bool byNumber = kindByNumber_;
    if (!choose_xls(path)) return false;
    kept.Tender = settings.Tender;
    kept.BidderEntries = settings.BidderEntries;
    kept.UsedRows = settings.UsedRows;
    settings = std::move(kept);
    kindByNumber_ = byNumber;
    weiter3_ = weiter4_ = true;
    reread = true;
    const std::string text = firstPositionText(settings.FirstRow);
    if (!qualifiesAsPosition(text) || pos_toolong(text) < 1) {
        dialogs_.error("Die Mappe " + path + " wurde seit dem Lesen geändert: in der Zeile " +
                       std::to_string(settings.FirstRow) +
                       ", Spalte A, steht jetzt keine Positionsnummer mehr. Bitte die Zeile der ersten "
                       "Angebotsposition neu einstellen." +
                       gen::kAbort);
        return false;
    }
    return true;
}

const PositionTable* BidWizard::bidTable(Dialogs& dialogs) {
    if (sheet_) {
        // Read once into the table; the workbook is not needed any more.
        PositionTable loaded;
        loadFromWorksheet(loaded, *sheet_, rs_);
        csvTable_ = std::move(loaded);
        workbook_.reset();
        sheet_ = nullptr;
    }
    if (csvTable_) return &*csvTable_;
    dialogs.error("Es ist keine Mappe geöffnet." + gen::kAbort);
    return nullptr;
}

BidRunResult BidWizard::preview(std::string* failure) {
    BidRunResult result;
    result.outputPath = settings.OutputPath;
    RecordingDialogs quiet;
    auto stopped = [&](const std::string& text) {
        result.status = BidRunResult::Stopped;
        if (failure) *failure = text;
        return result;
    };
    try {
        if (!rereadIfChanged(result.reread)) return stopped("");
        const PositionTable* table = bidTable(quiet);
        if (!table) return stopped(quiet.messages().empty() ? std::string() : quiet.messages().front());
        NullSink sink;
        const auto writer = outputFormat(settings.Kind).makeWriter(settings, rs_, quiet, sink);
        writer->run(*table, firstPositionText(settings.FirstRow), now());
        result.summary = writer->summary();
        result.status = writer->problemsReported() ? BidRunResult::DoneWithProblems : BidRunResult::Done;
    } catch (const gen::RunStopped&) {
        // the message that stopped it is the last one
        return stopped(quiet.messages().empty() ? std::string() : quiet.messages().back());
    } catch (const std::exception& e) {
        return stopped(failureText("", e));
    }
    return result;
}

std::string BidWizard::cellAt(int col, int row) {
    if (row < 1 || col < 1) return {};
    if (sheet_) return row > xl::Worksheet::kMaxRows ? std::string() : cellText(sheet_->cell(row, col), rs_);
    if (csvTable_) return std::string(csvTable_->worksheetCell(col - 1, row));
    return {};
}

namespace {

// The value beside a label of the header block (rows 1 to 4).
template <class Cell> std::string headerValue(Cell&& cell, std::string_view label) {
    for (int row = 1; row <= 4; ++row)
        if (trimBlanksAndControls(cell(1, row)) == label)
            return utf8Left(gen::oneLine(trimBlanksAndControls(cell(2, row))), BidSettings::kMaxName);
    return {};
}

}  // namespace

std::string BidWizard::headerTenderName() {
    auto cell = [this](int col, int row) { return cellAt(col, row); };
    std::string name = headerValue(cell, "Projektname:");
    return name.empty() ? headerValue(cell, "LV-Bezeichnung:") : name;
}

std::string BidWizard::headerClientName() {
    return headerValue([this](int col, int row) { return cellAt(col, row); }, "Auftraggeber:");
}

int BidWizard::positionsAbove(int row) {
    int n = 0;
    for (int r = 2; r < row && r <= 65000; ++r)
        if (isPositionRow(r)) ++n;
    return n;
}

void BidWizard::warnPositionsAbove() {
    const int row = settings.FirstRow;
    const int n = positionsAbove(row);
    if (n == 0) return;
    dialogs_.warning("Über der gewählten Zeile " + std::to_string(row) +
                     (n == 1 ? " steht noch 1 Position" : " stehen noch " + std::to_string(n) + " Positionen") +
                     " (die erste in der Zeile " + std::to_string(firstPositionRow(2)) + "); " +
                     (n == 1 ? "sie ist" : "sie sind") + " nicht im Angebot.");
}

}  // namespace lv
