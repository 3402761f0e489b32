#pragma once
// The content model of a phase-84 GAEB DA XML file as far as lvbid writes
// it, for checking a file element by element: the order of each element's
// children, the required ones, the required attributes, unique IDs and the
// decimal types; and, beyond it, the published phase-84 schema itself
// (libxml2). Returns the faults found (empty: none).
#include <pugixml.hpp>

#include <sstream>

#include "support/xml_schema.hpp"

#include <algorithm>
#include <map>
#include <regex>
#include <set>
#include <string>
#include <vector>

namespace lv::testing {

// The position of an entry in order is its rank, which x84Faults compares between neighbouring
// children. A new element needs an entry in its parent's order and, if it has children, a model of
// its own.
struct X84Model {
    // Children in schema order; "A|B" is a choice at one place (any order,
    // repeats allowed).
    std::vector<std::string> order;
    std::vector<std::string> required;
    std::vector<std::string> attributes;  // required attributes
};

inline const std::map<std::string, X84Model>& x84Models() {
    static const std::map<std::string, X84Model> m = {
        {"GAEB", {{"GAEBInfo", "PrjInfo", "Award"}, {"GAEBInfo", "Award"}, {}}},
        {"GAEBInfo",
         {{"Version", "VersDate", "Date", "Time", "ProgSystem", "ProgName", "Certific"},
          {"Version", "VersDate", "Date"},
          {}}},
        {"PrjInfo", {{"NamePrj", "PrjID", "LblPrj"}, {"NamePrj"}, {}}},
        {"Award", {{"DP", "AwardInfo", "CTR", "BoQ", "WgChange"}, {"DP", "CTR", "BoQ"}, {}}},
        {"AwardInfo", {{"BoQID", "Cur", "CurLbl", "BidDate", "CashDiscount"}, {}, {}}},
        {"CTR",
         {{"Address", "DPNo", "AwardNo", "AcctsPayNo", "CntryType", "CntryName", "SectorType", "PrefBidType", "SCType",
           "InsAs", "AddText"},
          {"Address"},
          {}}},
        {"Address",
         {{"Name1", "Name2", "Name3", "Name4", "Street", "PCode", "City", "Country", "ILN|CtlgAssign", "Contact",
           "Phone", "Fax", "Email", "VATID", "Bank"},
          {"Name1", "Street", "PCode", "City"},
          {}}},
        {"BoQ", {{"BoQInfo", "BoQBody", "LotGrp"}, {"BoQInfo", "BoQBody"}, {"ID"}}},
        {"BoQInfo", {{"Name", "BoQBkdn", "Totals", "QtyDetermInfo"}, {"Name", "BoQBkdn"}, {}}},
        {"BoQBkdn", {{"Type", "LblBoQBkdn", "Length", "Num", "Alignment"}, {"Type", "Length", "Num"}, {}}},
        {"BoQBody", {{"Remark|PerfDescr|BoQCtgy|Itemlist"}, {}, {}}},
        {"BoQCtgy", {{"BoQBody", "Totals"}, {"Totals"}, {"ID", "RNoPart"}}},
        {"Itemlist", {{"Remark|PerfDescr|Item|MarkupItem"}, {}, {}}},
        {"Item",
         {{"NotOffered", "Qty", "UP", "UPComp1", "UPComp2", "UPComp3", "UPComp4", "UPComp5", "UPComp6", "DiscountPcnt",
           "IT", "VAT", "TimeQu", "Description", "BidComm", "SubDescr", "Product", "QtyDeterm"},
          {},
          {"ID", "RNoPart"}}},
        {"MarkupItem", {{"ITMarkup", "Markup", "DiscountPcnt", "IT", "Description"}, {}, {"ID", "RNoPart"}}},
        {"Totals",
         {{"Total", "DiscountPcnt|DiscountAmt", "TotAfterDisc", "TotalLSUM", "VAT", "TotalNet", "TotalNetUpComp",
           "VATPart", "VATAmount", "TotalGross"},
          {"Total"},
          {}}},
        {"Description", {{"CompleteText"}, {"CompleteText"}, {}}},
        {"CompleteText", {{"DetailTxt"}, {"DetailTxt"}, {}}},
        {"DetailTxt", {{"Style", "Text|TextComplement"}, {}, {}}},
        {"TextComplement", {{"ComplBodyDec|ComplBodyInt", "ComplBody"}, {"ComplBody"}, {"MarkLbl", "Kind"}}},
        {"ComplBody", {{"p|span|br|div"}, {}, {}}},
        {"p", {{"span|br"}, {}, {}}},
    };
    return m;
}

inline std::vector<std::string> x84Faults(const pugi::xml_document& doc, const std::string& ns) {
    std::vector<std::string> faults;
    const std::regex d11_3(R"(-?\d{1,8}\.\d{3})"), d13_3(R"(-?\d{1,10}\.\d{3})"), d13_2(R"(-?\d{1,11}\.\d{2})"),
        d5_2(R"(\d{1,3}\.\d{2})"), d9_6(R"(-?\d{1,3}\.\d{6})"), rno(R"([_0-9A-Za-z]{1,14})");
    const std::map<std::string, const std::regex*> decimals = {
        {"Qty", &d11_3},         {"UP", &d13_3},       {"IT", &d13_2},          {"Total", &d13_2},
        {"VAT", &d5_2},          {"TotalNet", &d13_2}, {"VATAmount", &d13_2},   {"TotalGross", &d13_2},
        {"ITMarkup", &d13_2},    {"Markup", &d9_6},    {"DiscountPcnt", &d9_6}, {"DiscountAmt", &d13_2},
        {"TotAfterDisc", &d13_2}};
    std::set<std::string> ids;
    const pugi::xml_node root = doc.document_element();
    if (std::string(root.name()) != "GAEB") faults.push_back("root is " + std::string(root.name()));
    if (root.attribute("xmlns").value() != ns)
        faults.push_back("namespace " + std::string(root.attribute("xmlns").value()));
    auto walk = [&](auto&& self, pugi::xml_node e, const std::string& path) -> void {
        const std::string name = e.name();
        const std::string here = path + "/" + name;
        if (auto a = e.attribute("ID")) {
            if (!ids.insert(a.value()).second) faults.push_back(here + ": ID " + a.value() + " twice");
            if (!std::regex_match(a.value(), std::regex(R"([A-Za-z_][A-Za-z0-9_.-]*)")))
                faults.push_back(here + ": ID " + a.value() + " is no NCName");
        }
        for (const char* attr : {"RNoPart"})
            if (auto a = e.attribute(attr); a && !std::regex_match(a.value(), rno))
                faults.push_back(here + ": RNoPart " + a.value());
        if (auto d = decimals.find(name); d != decimals.end() && !std::regex_match(e.text().get(), *d->second))
            faults.push_back(here + ": value " + e.text().get());
        const auto model = x84Models().find(name);
        std::vector<std::string> children;
        for (pugi::xml_node c = e.first_child(); c; c = c.next_sibling())
            if (c.type() == pugi::node_element) children.push_back(c.name());
        if (model == x84Models().end()) {
            if (!children.empty() && name != "span") faults.push_back(here + ": unexpected children");
            return;
        }
        const X84Model& m = model->second;
        auto rank = [&](const std::string& child) -> int {
            for (std::size_t i = 0; i < m.order.size(); ++i) {
                const std::string& o = m.order[i];
                std::size_t start = 0;
                for (;;) {
                    const auto bar = o.find('|', start);
                    if (o.substr(start, bar == std::string::npos ? bar : bar - start) == child)
                        return static_cast<int>(i);
                    if (bar == std::string::npos) break;
                    start = bar + 1;
                }
            }
            return -1;
        };
        int last = -1;
        for (const auto& c : children) {
            const int r = rank(c);
            if (r < 0)
                faults.push_back(here + ": " + c + " not allowed");
            else if (r < last)
                faults.push_back(here + ": " + c + " out of order");
            else
                last = r;
        }
        for (const auto& req : m.required)
            if (std::find(children.begin(), children.end(), req) == children.end())
                faults.push_back(here + ": " + req + " missing");
        for (const auto& a : m.attributes)
            if (!e.attribute(a.c_str())) faults.push_back(here + ": attribute " + a + " missing");
        if (name == "BoQBody") {
            const auto lists = std::count(children.begin(), children.end(), "Itemlist");
            if (lists > 0 && children.size() != 1) faults.push_back(here + ": Itemlist beside other children");
        }
        for (pugi::xml_node c = e.first_child(); c; c = c.next_sibling())
            if (c.type() == pugi::node_element) self(self, c, here);
    };
    walk(walk, root, "");
    // The document as parsed, against the published schema.
    std::ostringstream xml;
    doc.save(xml, "", pugi::format_raw);
    for (auto& f : x84SchemaFaults(xml.str())) faults.push_back("schema: " + f);
    return faults;
}

// A bid file's bytes as written: well-formed, the content model above and
// the published schema.
inline std::vector<std::string> x84FileFaults(const std::string& bytes) {
    std::vector<std::string> faults = x84SchemaFaults(bytes);
    pugi::xml_document doc;
    if (!doc.load_buffer(bytes.data(), bytes.size())) {
        faults.push_back("not well-formed");
        return faults;
    }
    const std::string ns = doc.document_element().attribute("xmlns").value();
    for (auto& f : x84Faults(doc, ns))
        if (f.rfind("schema: ", 0) != 0) faults.push_back(f);
    return faults;
}

}  // namespace lv::testing
