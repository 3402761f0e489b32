#include "spreadsheet/tender_properties.hpp"

#include <pugixml.hpp>

#include <algorithm>

#include "platform/codepage.hpp"
#include "platform/file_text.hpp"
#include "spreadsheet/xlsx_package.hpp"

namespace lv::xl {

namespace {

constexpr const char* kPrefix = "lvtab.";

// The value as a file may hold it, with its line ends as an XML reader
// reads them (CR LF and CR become LF): what is written reads back as it is.
std::string fileValue(std::string_view s) {
    std::string out = fileText(s);
    if (out.find('\r') == std::string::npos) return out;
    std::string lf;
    lf.reserve(out.size());
    for (std::size_t i = 0; i < out.size(); ++i) {
        if (out[i] != '\r')
            lf += out[i];
        else if (i + 1 == out.size() || out[i + 1] != '\n')
            lf += '\n';
    }
    return lf;
}

// A list value's part: the four marks escaped, and CR as %0D (an XML reader
// would read it as LF); characters no file may hold are replaced first.
void appendEscaped(std::string& out, std::string_view s) {
    std::string filtered;
    for (char c : fileText(s, filtered)) {
        switch (c) {
        case '%': out += "%25"; break;
        case ';': out += "%3B"; break;
        case ',': out += "%2C"; break;
        case '=': out += "%3D"; break;
        case '\r': out += "%0D"; break;
        default: out += c;
        }
    }
}

std::string unescaped(std::string_view s) {
    std::string out;
    for (std::size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '%' && i + 2 < s.size()) {
            const std::string_view code = s.substr(i + 1, 2);
            char c = 0;
            if (code == "25") c = '%';
            if (code == "3B") c = ';';
            if (code == "2C") c = ',';
            if (code == "3D") c = '=';
            if (code == "0D") c = '\r';
            if (c) {
                out += c;
                i += 2;
                continue;
            }
        }
        out += s[i];
    }
    return out;
}

// A list (entries separated by ';') spread over properties of at most
// kMaxPropertyChars characters: as many whole entries as fit in each. An
// entry longer than that is cut into pieces, each but the last closed by a
// bare '%' (which no escape leaves at the end of a piece, as escapes are not
// cut): the piece continues in the next property.
class ListProperties {
public:
    using Name = std::string (*)(int n);
    ListProperties(std::vector<std::pair<std::string, std::string>>& out, Name name) : out_(out), name_(name) {}

    // `entry` escaped already.
    void add(std::string_view entry) {
        std::size_t chars = utf8Length(entry);
        if (!chunk_.empty() && chunkChars_ + 1 + chars <= kMaxPropertyChars) {
            chunk_ += ';';
            chunk_ += entry;
            chunkChars_ += 1 + chars;
            return;
        }
        flush();
        while (chars > kMaxPropertyChars) {
            std::size_t pieceChars = 0;
            const std::size_t bytes = prefix(entry, kMaxPropertyChars - 1, pieceChars);
            if (bytes == 0) break;  // cannot happen for an escaped entry; never loop
            chunk_.assign(entry.substr(0, bytes));
            chunk_ += '%';
            chunkChars_ = pieceChars + 1;
            flush();
            entry.remove_prefix(bytes);
            chars -= pieceChars;
        }
        chunk_.assign(entry);
        chunkChars_ = chars;
    }

    void flush() {
        if (chunk_.empty()) return;
        out_.emplace_back(name_(++n_), chunk_);
        chunk_.clear();
        chunkChars_ = 0;
    }

private:
    // The bytes of the longest front of `s` of at most `limit` characters
    // that ends neither inside a character nor inside an escape.
    static std::size_t prefix(std::string_view s, std::size_t limit, std::size_t& chars) {
        std::size_t i = 0;
        chars = 0;
        while (i < s.size()) {
            char32_t cp = 0;
            const std::size_t n = s[i] == '%' ? 3 : std::max<std::size_t>(1, nextUtf8(s, i, cp));
            const std::size_t c = s[i] == '%' ? 3 : 1;
            if (chars + c > limit || i + n > s.size()) break;
            i += n;
            chars += c;
        }
        return i;
    }

    std::vector<std::pair<std::string, std::string>>& out_;
    Name name_;
    std::string chunk_;
    std::size_t chunkChars_ = 0;
    int n_ = 0;
};

// The list back from its properties, as add() got its entries.
template <class Get> std::string listValue(Get&& get) {
    std::string all;
    bool continues = false;  // the last piece ended inside an entry
    for (int n = 1;; ++n) {
        const std::string* chunk = get(n);
        if (!chunk) break;
        if (chunk->empty()) continue;
        if (!all.empty() && !continues) all += ';';
        continues = chunk->back() == '%';
        all.append(*chunk, 0, chunk->size() - (continues ? 1 : 0));
    }
    return all;
}

std::vector<std::string_view> split(std::string_view s, char sep) {
    std::vector<std::string_view> out;
    if (s.empty()) return out;
    for (;;) {
        const auto p = s.find(sep);
        out.push_back(s.substr(0, p));
        if (p == std::string_view::npos) break;
        s.remove_prefix(p + 1);
    }
    return out;
}

struct Scalar {
    const char* name;
    std::string TenderFacts::*field;
};
constexpr Scalar kScalars[] = {
    {"Format", &TenderFacts::format},
    {"Phase", &TenderFacts::phase},
    {"XmlVersion", &TenderFacts::xmlVersion},
    {"XmlNamespace", &TenderFacts::xmlNamespace},
    {"Project", &TenderFacts::projectName},
    {"ProjectLabel", &TenderFacts::projectLabel},
    {"Bill", &TenderFacts::billName},
    {"BillLabel", &TenderFacts::billLabel},
    {"BillId", &TenderFacts::billId},
    {"Currency", &TenderFacts::currency},
    {"CurrencyLabel", &TenderFacts::currencyLabel},
    {"Client", &TenderFacts::client},
};

}  // namespace

std::vector<std::pair<std::string, std::string>> tenderProperties(const TenderFacts& f) {
    std::vector<std::pair<std::string, std::string>> out;
    if (!f.known()) return out;
    for (const Scalar& s : kScalars) {
        const std::string& v = f.*s.field;
        if (!v.empty()) out.emplace_back(std::string(kPrefix) + s.name, utf8Left(fileValue(v), kMaxPropertyChars));
    }
    std::string entry;
    ListProperties breakdown(out, [](int n) {
        return std::string(kPrefix) + "Breakdown" + (n == 1 ? std::string() : "." + std::to_string(n));
    });
    for (const auto& l : f.breakdown) {
        entry =
            std::string(breakdownTypeName(l.type)) + "," + std::to_string(l.length) + "," + (l.numeric ? "Yes" : "No");
        if (!l.label.empty()) {
            entry += ',';
            appendEscaped(entry, l.label);
        }
        breakdown.add(entry);
    }
    breakdown.flush();
    ListProperties ids(out, [](int n) { return std::string(kPrefix) + "Ids." + std::to_string(n); });
    for (const auto& [number, id] : f.ids) {
        entry.clear();
        appendEscaped(entry, number);
        entry += '=';
        appendEscaped(entry, id);
        ids.add(entry);
    }
    ids.flush();
    ListProperties parts(out, [](int n) { return std::string(kPrefix) + "Parts." + std::to_string(n); });
    for (const auto& [number, part] : f.parts) {
        entry.clear();
        appendEscaped(entry, number);
        entry += '=';
        appendEscaped(entry, part.part);
        if (!part.index.empty()) {
            entry += ',';
            appendEscaped(entry, part.index);
        }
        parts.add(entry);
    }
    parts.flush();
    ListProperties descriptions(out,
                                [](int n) { return std::string(kPrefix) + "DescriptionIds." + std::to_string(n); });
    for (const auto& [number, id] : f.descriptionIds) {
        entry.clear();
        appendEscaped(entry, number);
        entry += '=';
        appendEscaped(entry, id);
        descriptions.add(entry);
    }
    descriptions.flush();
    ListProperties components(out, [](int n) { return std::string(kPrefix) + "UPComps." + std::to_string(n); });
    for (const std::string& label : f.upComponents) {
        entry.clear();
        appendEscaped(entry, label);
        components.add(entry);
    }
    components.flush();
    ListProperties complements(out, [](int n) { return std::string(kPrefix) + "ComplementIds." + std::to_string(n); });
    for (const auto& [key, id] : f.complementIds) {
        entry.clear();
        appendEscaped(entry, key);
        entry += '=';
        appendEscaped(entry, id);
        complements.add(entry);
    }
    complements.flush();
    return out;
}

TenderFacts tenderFactsFrom(const std::map<std::string, std::string>& p) {
    TenderFacts f;
    auto get = [&](const std::string& name) -> const std::string* {
        const auto it = p.find(kPrefix + name);
        return it == p.end() ? nullptr : &it->second;
    };
    for (const Scalar& s : kScalars)
        if (const std::string* v = get(s.name)) f.*s.field = *v;
    const std::string levels =
        listValue([&](int n) { return get(n == 1 ? "Breakdown" : "Breakdown." + std::to_string(n)); });
    {
        for (std::string_view level : split(levels, ';')) {
            const auto parts = split(level, ',');
            if (parts.size() < 3) continue;
            BreakdownLevel l;
            if (parts[0] == "Lot")
                l.type = BreakdownLevel::Type::Lot;
            else if (parts[0] == "Item")
                l.type = BreakdownLevel::Type::Item;
            else if (parts[0] == "Index")
                l.type = BreakdownLevel::Type::Index;
            else
                l.type = BreakdownLevel::Type::BoQLevel;
            l.length = 0;
            for (char c : parts[1])
                if (c >= '0' && c <= '9' && l.length < 1000) l.length = l.length * 10 + (c - '0');
            l.numeric = parts[2] != "No";
            if (parts.size() > 3) l.label = unescaped(parts[3]);
            f.breakdown.push_back(std::move(l));
        }
    }
    const std::string ids = listValue([&](int n) { return get("Ids." + std::to_string(n)); });
    for (std::string_view entry : split(ids, ';')) {
        const auto eq = entry.find('=');
        if (eq == std::string_view::npos) continue;
        f.ids.emplace(unescaped(entry.substr(0, eq)), unescaped(entry.substr(eq + 1)));
    }
    // Workbooks written before the parts were remembered have none: their
    // parts follow from column A.
    const std::string parts = listValue([&](int n) { return get("Parts." + std::to_string(n)); });
    for (std::string_view entry : split(parts, ';')) {
        const auto eq = entry.find('=');
        if (eq == std::string_view::npos) continue;
        const std::string_view value = entry.substr(eq + 1);
        const auto comma = value.find(',');
        TenderPart part{unescaped(value.substr(0, comma)),
                        comma == std::string_view::npos ? std::string() : unescaped(value.substr(comma + 1))};
        if (!part.part.empty()) f.parts.emplace(unescaped(entry.substr(0, eq)), std::move(part));
    }
    const std::string descriptions = listValue([&](int n) { return get("DescriptionIds." + std::to_string(n)); });
    for (std::string_view entry : split(descriptions, ';')) {
        const auto eq = entry.find('=');
        if (eq == std::string_view::npos || eq + 1 == entry.size()) continue;
        f.descriptionIds.emplace(unescaped(entry.substr(0, eq)), unescaped(entry.substr(eq + 1)));
    }
    // At most six components, as the format knows; a label may be empty.
    const std::string components = listValue([&](int n) { return get("UPComps." + std::to_string(n)); });
    if (get("UPComps.1"))
        for (std::string_view label : split(components, ';'))
            if (f.upComponents.size() < 6) f.upComponents.push_back(unescaped(label));
    const std::string complements = listValue([&](int n) { return get("ComplementIds." + std::to_string(n)); });
    for (std::string_view entry : split(complements, ';')) {
        const auto eq = entry.find('=');
        if (eq == std::string_view::npos || eq + 1 == entry.size()) continue;
        f.complementIds.emplace(unescaped(entry.substr(0, eq)), unescaped(entry.substr(eq + 1)));
    }
    return f;
}

std::map<std::string, std::string> readCustomProperties(Package& pkg) {
    std::map<std::string, std::string> out;
    const std::string part = "docProps/custom.xml";
    if (!pkg.has(part)) return out;
    pugi::xml_document doc;
    // A value of blanks only is a value too.
    parsePart(pkg, part, doc, pugi::parse_ws_pcdata_single);
    for (pugi::xml_node p = doc.document_element().first_child(); p; p = p.next_sibling()) {
        if (p.type() != pugi::node_element || std::string_view(localName(p.name())) != "property") continue;
        const pugi::xml_attribute name = p.attribute("name");
        if (!name) continue;
        for (pugi::xml_node v = p.first_child(); v; v = v.next_sibling())
            if (v.type() == pugi::node_element) {
                out[name.value()] = v.text().get();
                break;
            }
    }
    return out;
}

std::map<std::string, std::string> readOdsUserProperties(Package& pkg) {
    std::map<std::string, std::string> out;
    const std::string part = "meta.xml";
    if (!pkg.has(part)) return out;
    pugi::xml_document doc;
    parsePart(pkg, part, doc, pugi::parse_ws_pcdata_single);
    const pugi::xml_node meta = childElement(doc.document_element(), "meta");
    for (pugi::xml_node p = meta.first_child(); p; p = p.next_sibling()) {
        if (p.type() != pugi::node_element || std::string_view(localName(p.name())) != "user-defined") continue;
        const pugi::xml_attribute name = attributeNamed(p, "name");
        if (!name) continue;
        out[name.value()] = p.text().get();
    }
    return out;
}

TenderFacts readTenderFacts(const std::string& path) {
    Package pkg(path, kMaxUncompressedBytes);
    return readTenderFacts(pkg);
}

TenderFacts readTenderFacts(Package& pkg) {
    // An OpenDocument file keeps them in meta.xml, an .xlsx in docProps.
    if (!pkg.has("docProps/custom.xml") && pkg.has("meta.xml")) return tenderFactsFrom(readOdsUserProperties(pkg));
    return tenderFactsFrom(readCustomProperties(pkg));
}

}  // namespace lv::xl
