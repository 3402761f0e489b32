#pragma once
// Validation against the published schemas in ../shared/reference/ (beside
// the repository; LV_REFERENCE_DIR names it) with libxml2: every part of a
// workbook against its ISO/IEC 29500 schema, and GAEB DA XML files against
// the schema of their phase. Each function returns the faults found, one
// text each naming the file or part and the line; empty means valid.
// Nothing is ever loaded from the network.
#include <libxml/parser.h>
#include <libxml/xmlIO.h>
#include <libxml/xmlerror.h>
#include <libxml/xmlschemas.h>
#include <zip.h>

#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#ifndef LV_REFERENCE_DIR
#error "LV_REFERENCE_DIR must name the folder of the published schemas"
#endif

namespace lv::testing {

inline std::string referenceDir() { return LV_REFERENCE_DIR; }

namespace schema_detail {

struct Collector {
    std::string where;
    std::vector<std::string>* faults;
};

inline void collect(void* ctx, xmlErrorPtr e) {
    auto* c = static_cast<Collector*>(ctx);
    if (!e || e->level == XML_ERR_WARNING) return;
    std::string msg = e->message ? e->message : "?";
    while (!msg.empty() && (msg.back() == '\n' || msg.back() == ' ')) msg.pop_back();
    c->faults->push_back(c->where + ":" + std::to_string(e->line) + ": " + msg);
}

// Errors of the parser and the validator go to `faults` while one of these
// lives; no external entity is fetched from the network.
class Capture {
public:
    Capture(std::string where, std::vector<std::string>& faults) : c_{std::move(where), &faults} {
        xmlSetExternalEntityLoader(xmlNoNetExternalEntityLoader);
        xmlSetStructuredErrorFunc(&c_, collect);
    }
    ~Capture() { xmlSetStructuredErrorFunc(nullptr, nullptr); }
    Collector& collector() { return c_; }

private:
    Collector c_;
};

struct SchemaFree {
    void operator()(xmlSchema* s) const { xmlSchemaFree(s); }
};

// Each schema is parsed once per process; a schema that cannot be parsed is
// a fault of every file checked against it.
inline xmlSchema* schema(const std::string& path, std::vector<std::string>& faults) {
    static std::map<std::string, std::unique_ptr<xmlSchema, SchemaFree>> cache;
    auto it = cache.find(path);
    if (it == cache.end()) {
        std::vector<std::string> parseFaults;
        Capture capture(path, parseFaults);
        xmlSchemaParserCtxtPtr pc = xmlSchemaNewParserCtxt(path.c_str());
        xmlSchema* s = pc ? xmlSchemaParse(pc) : nullptr;
        if (pc) xmlSchemaFreeParserCtxt(pc);
        it = cache.emplace(path, std::unique_ptr<xmlSchema, SchemaFree>(s)).first;
        if (!s) faults.insert(faults.end(), parseFaults.begin(), parseFaults.end());
    }
    if (!it->second) faults.push_back(path + ": schema not readable");
    return it->second.get();
}

}  // namespace schema_detail

// The faults of the XML text `xml` (called `name` in the messages) against
// the schema file `schemaPath`: first whether it is well-formed, then
// whether it validates.
inline std::vector<std::string> schemaFaults(std::string_view xml, const std::string& schemaPath,
                                             const std::string& name) {
    std::vector<std::string> faults;
    xmlSchema* s = schema_detail::schema(schemaPath, faults);
    schema_detail::Capture capture(name, faults);
    xmlDocPtr doc = xmlReadMemory(xml.data(), static_cast<int>(xml.size()), name.c_str(), nullptr, XML_PARSE_NONET);
    if (!doc) {
        if (faults.empty()) faults.push_back(name + ": not well-formed");
        return faults;
    }
    if (s) {
        xmlSchemaValidCtxtPtr vc = xmlSchemaNewValidCtxt(s);
        xmlSchemaSetValidStructuredErrors(vc, schema_detail::collect, &capture.collector());
        const int rc = xmlSchemaValidateDoc(vc, doc);
        xmlSchemaFreeValidCtxt(vc);
        if (rc != 0 && faults.empty()) faults.push_back(name + ": does not validate (" + std::to_string(rc) + ")");
    }
    xmlFreeDoc(doc);
    return faults;
}

// The schema of a workbook part, as the reference's README assigns them; a
// further SpreadsheetML part goes with sml.xsd. Empty: no schema known.
inline std::string workbookPartSchema(const std::string& part, std::string_view content) {
    auto under = [&](std::string_view folder, std::string_view ext) {
        return part.size() > folder.size() + ext.size() && part.compare(0, folder.size(), folder) == 0 &&
               part.compare(part.size() - ext.size(), ext.size(), ext) == 0 &&
               part.find('/', folder.size()) == std::string::npos;
    };
    std::string file;
    if (part == "xl/workbook.xml" || part == "xl/styles.xml" || part == "xl/sharedStrings.xml" ||
        under("xl/worksheets/", ".xml"))
        file = "sml.xsd";
    else if (part == "xl/theme/theme1.xml")
        file = "dml-main.xsd";
    else if (part == "[Content_Types].xml")
        file = "opc-contentTypes.xsd";
    else if (part == "_rels/.rels" || under("xl/_rels/", ".rels") || under("xl/worksheets/_rels/", ".rels"))
        file = "opc-relationships.xsd";
    else if (part == "docProps/core.xml")
        file = "opc-coreProperties.xsd";
    else if (part == "docProps/app.xml")
        file = "shared-documentPropertiesExtended.xsd";
    else if (part == "docProps/custom.xml")
        file = "shared-documentPropertiesCustom.xsd";
    else if (content.find("http://schemas.openxmlformats.org/spreadsheetml/2006/main") != std::string_view::npos)
        file = "sml.xsd";
    return file.empty() ? file : referenceDir() + "/ooxml/" + file;
}

// Every part of the workbook `xlsxPath` against its schema. A part without
// a known schema is a fault too, so a new kind of part cannot slip by.
inline std::vector<std::string> workbookSchemaFaults(const std::string& xlsxPath) {
    std::vector<std::string> faults;
    int err = 0;
    zip_t* z = zip_open(xlsxPath.c_str(), ZIP_RDONLY, &err);
    if (!z) return {xlsxPath + ": no zip package (libzip error " + std::to_string(err) + ")"};
    const zip_int64_t n = zip_get_num_entries(z, 0);
    if (n <= 0) faults.push_back(xlsxPath + ": no parts");
    for (zip_int64_t i = 0; i < n; ++i) {
        const std::string name = zip_get_name(z, static_cast<zip_uint64_t>(i), 0);
        if (!name.empty() && name.back() == '/') continue;
        zip_stat_t st;
        zip_stat_index(z, static_cast<zip_uint64_t>(i), 0, &st);
        std::string content(static_cast<std::size_t>(st.size), '\0');
        zip_file_t* f = zip_fopen_index(z, static_cast<zip_uint64_t>(i), 0);
        if (!f || zip_fread(f, content.data(), st.size) != static_cast<zip_int64_t>(st.size)) {
            faults.push_back(name + ": not readable");
            if (f) zip_fclose(f);
            continue;
        }
        zip_fclose(f);
        const std::string schemaFile = workbookPartSchema(name, content);
        if (schemaFile.empty()) {
            faults.push_back(name + ": no schema known for this part");
            continue;
        }
        const auto partFaults = schemaFaults(content, schemaFile, name);
        faults.insert(faults.end(), partFaults.begin(), partFaults.end());
    }
    zip_discard(z);
    return faults;
}

// A GAEB DA XML file of phase 83 or 84 against the 3.3 schema of its phase.
// The reference holds only 3.3: a file of version 3.2 is checked against
// its content model, with namespace, Version and VersDate read as 3.3.
inline std::vector<std::string> gaebXmlSchemaFaults(std::string xml, int phase, const std::string& name) {
    const std::string ns = "http://www.gaeb.de/GAEB_DA_XML/DA" + std::to_string(phase) + "/";
    if (auto at = xml.find(ns + "3.2\""); at != std::string::npos) {
        xml.replace(at + ns.size(), 3, "3.3");
        for (auto [from, to] : {std::pair<std::string, std::string>{"<Version>3.2</Version>", "<Version>3.3</Version>"},
                                {"<VersDate>2013-10</VersDate>", "<VersDate>2021-05</VersDate>"}})
            if (auto v = xml.find(from); v != std::string::npos) xml.replace(v, from.size(), to);
    }
    return schemaFaults(
        xml, referenceDir() + "/gaeb-da-xml-3.3/GAEB_DA_XML_" + std::to_string(phase) + "_3.3_2021-05.xsd", name);
}

inline std::vector<std::string> x84SchemaFaults(const std::string& xml, const std::string& name = "bid.x84") {
    return gaebXmlSchemaFaults(xml, 84, name);
}

}  // namespace lv::testing
