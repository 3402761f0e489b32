#pragma once
// The GAEB DA XML document as the XML reader sees it: a loaded, read-only
// document and a small node handle with the reader's lookup rules.
//
// Loading turns the file's bytes into UTF-8 (as the byte-order mark, or else
// the XML declaration, says) and parses them in place, so the text of every
// name, value and attribute is a view into the one buffer the document owns.
// No lookup changes the document: an absent child reads as an empty element
// (the null node), it is never added.
//
// "Named" always means: an element whose local name (the part after a
// prefix) equals the given name and whose namespace is the namespace of the
// element it is looked up in. Prefixes themselves do not matter. Names are
// compared case-sensitively.
#include <cstddef>
#include <iterator>
#include <memory>
#include <optional>
#include <pugixml.hpp>
#include <string>
#include <string_view>

#include "platform/errors.hpp"

namespace lv::gaebxml {

// Limits against hostile documents, checked before the tree is built; a
// tender of 100,000 positions stays far inside both.
inline constexpr int kMaxXmlDepth = 1000;
inline constexpr std::size_t kMaxXmlElements = 20'000'000;
struct XmlLimits {
    int maxDepth = kMaxXmlDepth;
    std::size_t maxElements = kMaxXmlElements;
};

// The file cannot be taken as an XML document: not well-formed, an encoding
// that is declared but not supported or bytes that do not fit it, or a
// document type declaration (never accepted: it could define entities, so
// only the predefined entities and character references are ever
// expanded), or more elements or deeper nesting than the limits allow.
class XmlError : public Error {
public:
    explicit XmlError(const std::string& message) : Error("EXmlFehler", message) {}
};

// The text of an element was read, but its content is not a single text node
// (it has child elements, or text mixed with elements).
class XmlTextError : public Error {
public:
    explicit XmlTextError(const std::string& message) : Error("EXmlTextFehler", message) {}
};

// A node of a loaded document, or the null node that stands for an absent
// element. Cheap to copy (a pointer and a flag); valid as long as its
// XmlDocument.
class XmlNode {
public:
    XmlNode() = default;  // the null node: an empty element without name
    explicit XmlNode(pugi::xml_node n) : n_(n) {}

    // Present in the document (false for the null node).
    bool exists() const { return !n_.empty(); }
    explicit operator bool() const { return exists(); }
    bool isElement() const { return n_.type() == pugi::node_element; }

    // The name as written, with its prefix ("" for text nodes and the null node).
    std::string_view name() const;
    // The name without its prefix.
    std::string_view localName() const;
    // The prefix ("" when none).
    std::string_view prefix() const;
    // The namespace URI the element's prefix (or the default namespace) is
    // bound to where it stands; "" when none. Walks up the ancestors.
    std::string_view namespaceUri() const;

    // The first child element named `localName`; the null node when there is
    // none, so that chains like n.child("A").child("B") never fail.
    XmlNode child(std::string_view localName) const;
    // The same as a presence test: nothing when there is no such child.
    std::optional<XmlNode> find(std::string_view localName) const;
    // Whether the element has any child node (element or text); blanks
    // alone are no content.
    bool hasChildNodes() const;

    // The text of this element: "" when it has no content (and for the null
    // node), the text when its content is a single text or CDATA node.
    // Throws XmlTextError when it has child elements or mixed content.
    // The text of a text node is its value.
    // Blanks alone read as "".
    std::string_view text() const;
    // The same, but blanks alone are kept: the text of a span, where a
    // blank is a word's separator.
    std::string_view textWithBlanks() const;
    // The value of the child named `localName`: the text of the first such
    // child; nothing (Null) when the child is absent or its text is empty.
    // Throws XmlTextError as text() does.
    std::optional<std::string_view> value(std::string_view localName) const;

    // Attributes by their name as written; an absent attribute is nothing
    // (Null), an attribute written empty is "".
    bool hasAttribute(std::string_view name) const { return attribute(name).has_value(); }
    std::optional<std::string_view> attribute(std::string_view name) const;

    // The first child node and the next node beside this one, of any kind
    // (an element, or a text node in mixed content); the null node when
    // there is none.
    XmlNode firstChild() const { return XmlNode(n_.first_child(), unprefixed_); }
    XmlNode nextSibling() const { return XmlNode(n_.next_sibling(), unprefixed_); }

    // The child elements in document order: all of them, or those named
    // `localName`. Text nodes are never visited.
    class ChildIterator;
    class Children;
    Children children() const;
    Children children(std::string_view localName) const;

    pugi::xml_node raw() const { return n_; }
    friend bool operator==(const XmlNode& a, const XmlNode& b) { return a.n_ == b.n_; }

private:
    friend class XmlDocument;
    XmlNode(pugi::xml_node n, bool unprefixed) : n_(n), unprefixed_(unprefixed) {}
    // Whether element `c` (a child of this element) is named `localName`.
    bool isNamedChild(pugi::xml_node c, std::string_view localName) const;
    bool sameNamespaceAsChild(pugi::xml_node c, const char* childName) const;
    // The same for a document without prefixed element names.
    bool isNamedUnprefixedChild(pugi::xml_node c, std::string_view localName) const;
    // Whether child `c`, unprefixed like this element, is in its namespace.
    bool sharesDefaultNamespace(pugi::xml_node c) const;

    pugi::xml_node n_;
    // No element of the document has a prefix: a name is then matched as
    // written, and only a default-namespace declaration on the child can put
    // it into another namespace. Lookups take the library's own name search.
    bool unprefixed_ = false;
};

class XmlNode::ChildIterator {
public:
    using iterator_category = std::forward_iterator_tag;
    using value_type = XmlNode;
    using difference_type = std::ptrdiff_t;
    using pointer = const XmlNode*;
    using reference = XmlNode;

    ChildIterator() = default;
    XmlNode operator*() const { return XmlNode(cur_, parent_.unprefixed_); }
    ChildIterator& operator++() {
        cur_ = next(cur_.next_sibling());
        return *this;
    }
    ChildIterator operator++(int) {
        ChildIterator old = *this;
        ++*this;
        return old;
    }
    friend bool operator==(const ChildIterator& a, const ChildIterator& b) { return a.cur_ == b.cur_; }

private:
    friend class XmlNode::Children;
    ChildIterator(XmlNode parent, std::string_view name, bool filtered, pugi::xml_node from)
        : parent_(parent), name_(name), filtered_(filtered), cur_(next(from)) {}
    // The first matching child from `c` on.
    pugi::xml_node next(pugi::xml_node c) const;

    XmlNode parent_;
    std::string_view name_;
    bool filtered_ = false;
    pugi::xml_node cur_;
};

class XmlNode::Children {
public:
    ChildIterator begin() const { return ChildIterator(parent_, name_, filtered_, parent_.raw().first_child()); }
    ChildIterator end() const { return ChildIterator(); }

private:
    friend class XmlNode;
    Children(XmlNode parent, std::string_view name, bool filtered)
        : parent_(parent), name_(name), filtered_(filtered) {}
    XmlNode parent_;
    std::string_view name_;
    bool filtered_;
};

inline XmlNode::Children XmlNode::children() const { return Children(*this, {}, false); }
inline XmlNode::Children XmlNode::children(std::string_view localName) const {
    return Children(*this, localName, true);
}

// Which encoding the bytes of a file were read in.
enum class XmlEncoding { Utf8, Utf16LE, Utf16BE, Latin1, Windows1252 };

// A loaded document. It owns the text buffer every XmlNode points into;
// movable, not copyable.
class XmlDocument {
public:
    // Takes the file's bytes (pass them with std::move: they become the
    // parse buffer, no copy is made for a UTF-8 file). Throws XmlError.
    static XmlDocument fromBytes(std::string bytes, const XmlLimits& limits = {});
    // Reads and loads a file. Throws FileError when it cannot be read,
    // XmlError when it is no usable XML document.
    static XmlDocument fromFile(const std::string& path);

    XmlDocument(XmlDocument&&) noexcept;
    XmlDocument& operator=(XmlDocument&&) noexcept;
    ~XmlDocument();

    // The root element.
    XmlNode root() const;
    // The encoding the bytes were read in.
    XmlEncoding encoding() const;

private:
    struct Impl;
    explicit XmlDocument(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> impl_;
};

}  // namespace lv::gaebxml
