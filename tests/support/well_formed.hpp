#pragma once
// Whether a part or file is well-formed XML, checked strictly (every
// character one XML allows, matching tags, one root) by the workbook
// readers' own stream parser.
#include <string>
#include <string_view>

#include "spreadsheet/xml_stream.hpp"

namespace lv::testing {

// Empty when `xml` is well-formed, else the parser's reason and line.
inline std::string xmlFault(std::string_view xml) {
    struct Ignore : xl::XmlHandler {
        void start(const char*, const char**) override {}
        void end(const char*) override {}
        void text(const char*, std::size_t) override {}
    } ignore;
    try {
        xl::XmlStream s(ignore, 1000);
        s.feed(xml.data(), xml.size());
        s.finish();
    } catch (const xl::XmlSyntaxError& e) {
        return std::string(e.what()) + " (Zeile " + std::to_string(e.line()) + ")";
    } catch (const xl::XmlTooDeep& e) {
        return e.what();
    }
    return {};
}

}  // namespace lv::testing
