// Helper of the LibreOffice integration tests.
//   x84_check TENDER.x83 BID.x84
// Parses both GAEB DA XML files with pugixml and checks that the bid holds
// every item of the tender exactly once: the same ID under the same position
// number, and no item the tender does not have; both files validate against
// the published schemas of their phases. Prints each item of the bid
// as number<TAB>ID<TAB>UP<TAB>IT, the number as the workbook shows it (every
// part padded with zeros to its level's length, parts joined by "."). Exit
// status 0 when the bid is sound, 1 (with the faults on standard error) when
// not, 64 on wrong usage.
#include <pugixml.hpp>

#include <fstream>
#include <iterator>

#include <iostream>
#include <map>
#include <string>
#include <vector>

#include "support/xml_schema.hpp"

namespace {

// Values stay text exactly as the XML has them, so nothing is lost to number conversion; number
// alone is composed, by walk.
struct Item {
    std::string number, id, up, it;
};

// load fills the lengths from the breakdown before walk uses them. categoryLengths is indexed by
// nesting depth, outermost category first.
struct Bill {
    std::vector<int> categoryLengths;
    int itemLength = 0, indexLength = 0;
    std::vector<Item> items;
};

// Pads on the left: "7" with length 3 gives "007". A part that is already long enough, or a length
// of 0, comes back unchanged; nothing is ever cut off.
std::string padded(std::string part, int length) {
    if (static_cast<int>(part.size()) < length) part.insert(0, static_cast<std::size_t>(length) - part.size(), '0');
    return part;
}

// Descends through nested categories and collects items in document order. The prefix carries the
// finished parts with their trailing dot: with category lengths 2 and 2 and item length 4, the
// parts 1, 2 and 10 give "01.02.0010". A category without a BoQBody yields a null node, which has
// no children, so the recursion ends there.
void walk(const pugi::xml_node& body, const std::string& prefix, std::size_t level, Bill& bill) {
    for (pugi::xml_node n : body.children()) {
        const std::string name = n.name();
        if (name == "BoQCtgy") {
            // A category nested deeper than the breakdown declares gets length 0 and so keeps its
            // part unpadded.
            const int len = level < bill.categoryLengths.size() ? bill.categoryLengths[level] : 0;
            walk(n.child("BoQBody"), prefix + padded(n.attribute("RNoPart").value(), len) + ".", level + 1, bill);
        } else if (name == "Itemlist") {
            for (pugi::xml_node i : n.children("Item")) {
                Item item;
                item.number = prefix + padded(i.attribute("RNoPart").value(), bill.itemLength);
                // In pugixml, empty() on an attribute means it is missing. One that is present
                // with an empty value still adds a dot and its zeros.
                if (!i.attribute("RNoIndex").empty())
                    item.number += "." + padded(i.attribute("RNoIndex").value(), bill.indexLength);
                item.id = i.attribute("ID").value();
                // child_value gives an empty string for a missing child as well, so main treats a
                // missing UP and an empty one alike.
                item.up = i.child_value("UP");
                item.it = i.child_value("IT");
                bill.items.push_back(item);
            }
        }
    }
}

bool load(const char* path, pugi::xml_document& doc, Bill& bill, std::vector<std::string>& faults) {
    const pugi::xml_parse_result r = doc.load_file(path);
    if (!r) {
        faults.push_back(std::string(path) + ": kein gültiges XML (" + r.description() + ", Byte " +
                         std::to_string(r.offset) + ")");
        return false;
    }
    const pugi::xml_node boq = doc.child("GAEB").child("Award").child("BoQ");
    for (pugi::xml_node b : boq.child("BoQInfo").children("BoQBkdn")) {
        const std::string type = b.child_value("Type");
        const int length = b.child("Length").text().as_int();
        if (type == "Item")
            bill.itemLength = length;
        else if (type == "Index")
            bill.indexLength = length;
        else
            bill.categoryLengths.push_back(length);
    }
    walk(boq.child("BoQBody"), "", 0, bill);
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::cerr << "Aufruf: x84_check AUSSCHREIBUNG.x83 ANGEBOT.x84\n";
        return 64;
    }
    std::vector<std::string> faults;
    pugi::xml_document tenderDoc, bidDoc;
    Bill tender, bid;
    const bool tenderRead = load(argv[1], tenderDoc, tender, faults);
    const bool bidRead = load(argv[2], bidDoc, bid, faults);
    for (auto [path, phase] : {std::pair{argv[1], 83}, std::pair{argv[2], 84}}) {
        std::ifstream in(path, std::ios::binary);
        const std::string bytes{std::istreambuf_iterator<char>(in), {}};
        for (const std::string& f : lv::testing::gaebXmlSchemaFaults(bytes, phase, path))
            faults.push_back("Schema: " + f);
    }
    if (tenderRead && bidRead) {
        const std::string ns = bidDoc.child("GAEB").attribute("xmlns").value();
        if (ns.rfind("http://www.gaeb.de/GAEB_DA_XML/DA84/", 0) != 0)
            faults.push_back("Namensraum des Angebots: \"" + ns + "\"");
        if (std::string(bidDoc.child("GAEB").child("Award").child_value("DP")) != "84")
            faults.push_back("Austauschphase des Angebots ist nicht 84");
        if (tender.items.empty()) faults.push_back("die Ausschreibung hat keine Positionen");

        std::map<std::string, int> byId, byNumber;
        std::map<std::string, std::string> numberOfId;
        for (const Item& i : bid.items) {
            ++byId[i.id];
            ++byNumber[i.number];
            numberOfId[i.id] = i.number;
        }
        std::map<std::string, bool> tenderIds;
        for (const Item& i : tender.items) {
            tenderIds[i.id] = true;
            if (byId[i.id] != 1)
                faults.push_back("Position " + i.number + " (ID " + i.id + ") " + std::to_string(byId[i.id]) +
                                 "-mal im Angebot");
            else if (numberOfId[i.id] != i.number)
                faults.push_back("ID " + i.id + " trägt im Angebot die Nummer " + numberOfId[i.id] + " statt " +
                                 i.number);
            if (byNumber[i.number] != 1)
                faults.push_back("Positionsnummer " + i.number + " " + std::to_string(byNumber[i.number]) +
                                 "-mal im Angebot");
        }
        for (const Item& i : bid.items) {
            if (!tenderIds.count(i.id))
                faults.push_back("Position " + i.number + " (ID " + i.id + ") steht nicht in der Ausschreibung");
            if (i.up.empty()) faults.push_back("Position " + i.number + " ohne Einheitspreis");
        }
        if (bid.items.size() != tender.items.size())
            faults.push_back(std::to_string(bid.items.size()) + " Positionen im Angebot, " +
                             std::to_string(tender.items.size()) + " in der Ausschreibung");
        for (const Item& i : bid.items) std::cout << i.number << '\t' << i.id << '\t' << i.up << '\t' << i.it << '\n';
    }
    for (const std::string& f : faults) std::cerr << f << '\n';
    return faults.empty() ? 0 : 1;
}
