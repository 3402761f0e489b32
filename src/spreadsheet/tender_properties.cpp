#include "spreadsheet/tender_properties.hpp"

#include <pugixml.hpp>

#include "platform/codepage.hpp"
#include "spreadsheet/xlsx_package.hpp"

namespace lv::xl {

namespace {

constexpr const char* kPrefix = "lvtab.";

void appendEscaped(std::string& out, std::string_view s) {
    for (char c : s) {
        switch (c) {
            case '%': out += "%25"; break;
            case ';': out += "%3B"; break;
            case ',': out += "%2C"; break;
            case '=': out += "%3D"; break;
            default: out += c;
        }
    }
}

std::string escaped(const std::string& s) {
    std::string out;
    appendEscaped(out, s);
    return out;
}

// Characters escaping adds to `s`: each of the four marks becomes three.
std::size_t escapeGrowth(std::string_view s) {
    std::size_t n = 0;
    for (char c : s) n += c == '%' || c == ';' || c == ',' || c == '=';
    return 2 * n;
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
    {"Format", &TenderFacts::format},         {"Phase", &TenderFacts::phase},
    {"XmlVersion", &TenderFacts::xmlVersion}, {"XmlNamespace", &TenderFacts::xmlNamespace},
    {"Project", &TenderFacts::projectName},   {"ProjectLabel", &TenderFacts::projectLabel},
    {"Bill", &TenderFacts::billName},         {"BillLabel", &TenderFacts::billLabel},
    {"BillId", &TenderFacts::billId},         {"Currency", &TenderFacts::currency},
    {"CurrencyLabel", &TenderFacts::currencyLabel}, {"Client", &TenderFacts::client},
};

}  // namespace

std::vector<std::pair<std::string, std::string>> tenderProperties(const TenderFacts& f) {
    std::vector<std::pair<std::string, std::string>> out;
    if (!f.known()) return out;
    for (const Scalar& s : kScalars) {
        const std::string& v = f.*s.field;
        if (!v.empty()) out.emplace_back(std::string(kPrefix) + s.name, utf8Left(v, kMaxPropertyChars));
    }
    if (!f.breakdown.empty()) {
        std::string b;
        for (const auto& l : f.breakdown) {
            if (!b.empty()) b += ';';
            b += std::string(breakdownTypeName(l.type)) + "," + std::to_string(l.length) + "," + (l.numeric ? "Yes" : "No");
            if (!l.label.empty()) b += "," + escaped(l.label);
        }
        out.emplace_back(std::string(kPrefix) + "Breakdown", utf8Left(b, kMaxPropertyChars));
    }
    std::string chunk;
    std::size_t chunkChars = 0;  // utf8Length(chunk), kept as it grows
    int n = 0;
    auto flush = [&] {
        if (chunk.empty()) return;
        out.emplace_back(std::string(kPrefix) + "Ids." + std::to_string(++n), chunk);
        chunk.clear();
        chunkChars = 0;
    };
    for (const auto& [number, id] : f.ids) {
        // "number=id", escaped, written straight into the chunk
        const std::size_t entryChars =
            utf8Length(number) + escapeGrowth(number) + 1 + utf8Length(id) + escapeGrowth(id);
        if (!chunk.empty() && chunkChars + 1 + entryChars > kMaxPropertyChars) flush();
        if (!chunk.empty()) {
            chunk += ';';
            ++chunkChars;
        }
        appendEscaped(chunk, number);
        chunk += '=';
        appendEscaped(chunk, id);
        chunkChars += entryChars;
    }
    flush();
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
    if (const std::string* b = get("Breakdown")) {
        for (std::string_view level : split(*b, ';')) {
            const auto parts = split(level, ',');
            if (parts.size() < 3) continue;
            BreakdownLevel l;
            if (parts[0] == "Lot") l.type = BreakdownLevel::Type::Lot;
            else if (parts[0] == "Item") l.type = BreakdownLevel::Type::Item;
            else if (parts[0] == "Index") l.type = BreakdownLevel::Type::Index;
            else l.type = BreakdownLevel::Type::BoQLevel;
            l.length = 0;
            for (char c : parts[1])
                if (c >= '0' && c <= '9' && l.length < 1000) l.length = l.length * 10 + (c - '0');
            l.numeric = parts[2] != "No";
            if (parts.size() > 3) l.label = unescaped(parts[3]);
            f.breakdown.push_back(std::move(l));
        }
    }
    for (int n = 1;; ++n) {
        const std::string* chunk = get("Ids." + std::to_string(n));
        if (!chunk) break;
        for (std::string_view entry : split(*chunk, ';')) {
            const auto eq = entry.find('=');
            if (eq == std::string_view::npos) continue;
            f.ids.emplace(unescaped(entry.substr(0, eq)), unescaped(entry.substr(eq + 1)));
        }
    }
    return f;
}

std::map<std::string, std::string> readCustomProperties(Package& pkg) {
    std::map<std::string, std::string> out;
    const std::string part = "docProps/custom.xml";
    if (!pkg.has(part)) return out;
    pugi::xml_document doc;
    parsePart(pkg, part, doc);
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
    parsePart(pkg, part, doc);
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
