#pragma once
// Helpers for GAEB DA XML tests: small documents built from pieces, a reader
// run on them, and short accessors for cells.
#include <memory>
#include <string>
#include <vector>

#include "converter/gaebxml/reader.hpp"
#include "reader_run.hpp"

namespace lvtest {

// <BoQBkdn> elements from (type, length) pairs.
inline std::string bkdn(const std::vector<std::pair<std::string, std::string>>& levels) {
    std::string s;
    for (const auto& [type, len] : levels)
        s += "<BoQBkdn><Type>" + type + "</Type><Length>" + len + "</Length></BoQBkdn>";
    return s;
}
inline std::string mask2241() { return bkdn({{"BoQLevel", "2"}, {"BoQLevel", "2"}, {"Item", "4"}, {"Index", "1"}}); }
inline std::string mask231() { return bkdn({{"BoQLevel", "2"}, {"Item", "3"}, {"Index", "1"}}); }

// A whole document: phase, breakdown and the content of the bill's BoQBody.
inline std::string gaebDoc(const std::string& dp, const std::string& breakdown, const std::string& body,
                           const std::string& ns = "http://www.gaeb.de/GAEB_DA_XML/DA83/3.3") {
    // An empty dp leaves the DP element out altogether. The namespace does not follow dp, so a
    // test for another phase passes ns as well if the two must agree.
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<GAEB xmlns=\"" + ns +
           "\"><PrjInfo><NamePrj>Neubau Kita</NamePrj><LblPrj>Am Park 3</LblPrj></PrjInfo><Award>" +
           (dp.empty() ? std::string() : "<DP>" + dp + "</DP>") +
           "<OWN><Address><Name1>Stadt Musterhausen</Name1></Address></OWN><BoQ ID=\"b\"><BoQInfo><LblBoQ>Rohbau</LblBoQ>" +
           breakdown + "</BoQInfo><BoQBody>" + body + "</BoQBody></BoQ></Award></GAEB>";
}

inline std::string spans(const std::vector<std::string>& texts) {
    std::string s;
    for (const auto& t : texts) s += "<span>" + t + "</span>";
    return s;
}
// A category with a one-paragraph label and the given body content.
inline std::string ctgy(const std::string& rno, const std::string& label, const std::string& body,
                        const std::string& id = "") {
    return "<BoQCtgy ID=\"" + (id.empty() ? "C" + rno : id) + "\" RNoPart=\"" + rno + "\"><LblTx><p>" + spans({label}) +
           "</p></LblTx><BoQBody>" + body + "</BoQBody></BoQCtgy>";
}
inline std::string itemlist(const std::string& items) { return "<Itemlist>" + items + "</Itemlist>"; }
// An item with the given inner elements before its description.
inline std::string item(const std::string& rno, const std::string& inner, const std::string& shortText = "Kurztext",
                        const std::vector<std::string>& longText = {}, const std::string& attrs = "") {
    std::string detail;
    if (!longText.empty()) {
        detail = "<DetailTxt><Text>";
        for (const auto& l : longText) detail += "<p>" + spans({l}) + "</p>";
        detail += "</Text></DetailTxt>";
    }
    return "<Item ID=\"I" + rno + "\" RNoPart=\"" + rno + "\"" + attrs + ">" + inner + "<Description><CompleteText>" +
           detail + "<OutlineText><OutlTxt><TextOutlTxt><p>" + spans({shortText}) +
           "</p></TextOutlTxt></OutlTxt></OutlineText></CompleteText></Description></Item>";
}

template <> struct ReaderStart<lv::gaebxml::GaebXmlReader> {
    static constexpr const char* path = "test.x83";
    static lv::LayoutVariant variant() { return {}; }
    static std::unique_ptr<lv::gaebxml::GaebXmlReader> make(ReaderRun<lv::gaebxml::GaebXmlReader>& run,
                                                            std::string bytes, std::string path) {
        return std::make_unique<lv::gaebxml::GaebXmlReader>(*run.layout, std::move(path), std::move(bytes));
    }
    static lv::ReaderEnd start(lv::gaebxml::GaebXmlReader& reader) { return reader.XML_start(); }
};
using XConv = ReaderRun<lv::gaebxml::GaebXmlReader>;

}  // namespace lvtest
