/*
 * Reads properties from an XMP packet and rewrites a packet for a framed photo, using libxml2.
 * editedXmp() parses the packet, removes or updates properties throughout the tree, adds the
 * framed mark and serializes the result; if any of these steps fails it returns nullopt. XMP may
 * write a simple property as an attribute or as an element, so both the editing and the searching
 * code look at both forms. The rules for what changes sit in Edit, apart from the code that walks
 * the tree. markOnlyXmp() builds a minimal packet from text, without parsing.
 */
#include "xmp_packet.h"

#include <libxml/parser.h>
#include <libxml/tree.h>
#include <libxml/xmlsave.h>

#include <algorithm>
#include <cctype>
#include <climits>
#include <memory>
#include <mutex>
#include <string_view>

namespace pixwork {

namespace {

// Properties are matched by namespace URI, since a packet may bind any prefix to it. The
// comparison is exact, down to the closing slash or hash.
constexpr std::string_view kRdf = "http://www.w3.org/1999/02/22-rdf-syntax-ns#";
constexpr std::string_view kTiff = "http://ns.adobe.com/tiff/1.0/";
constexpr std::string_view kExif = "http://ns.adobe.com/exif/1.0/";
constexpr std::string_view kXmpNote = "http://ns.adobe.com/xmp/note/";
constexpr std::string_view kPhotoshop = "http://ns.adobe.com/photoshop/1.0/";
constexpr std::string_view kIptcCore = "http://iptc.org/std/Iptc4xmpCore/1.0/xmlns/";
constexpr std::string_view kIptcExtension = "http://iptc.org/std/Iptc4xmpExt/2008-02-29/";
constexpr std::string_view kDynamicMedia = "http://ns.adobe.com/xmp/1.0/DynamicMedia/";
constexpr std::string_view kDublinCore = "http://purl.org/dc/elements/1.1/";
constexpr std::string_view kDrone = "http://www.dji.com/drone-dji/1.0/";
// Used when addMark() has to declare the namespace itself; a declaration already in scope keeps
// its own prefix.
constexpr const char *kMarkPrefix = "lumora";
constexpr const char *kMarkProperty = "Framed";

// Frees the whole tree, so node pointers and the views text() makes of names must not outlive the
// DocRef.
struct DocFree {
    void operator()(xmlDoc *doc) const { xmlFreeDoc(doc); }
};
using DocRef = std::unique_ptr<xmlDoc, DocFree>;

std::string_view text(const xmlChar *chars) {
    return chars ? std::string_view(reinterpret_cast<const char *>(chars)) : std::string_view();
}
// A name without a namespace gives an empty view, which equals none of the URIs above.
std::string_view namespaceOf(const xmlNs *ns) { return ns ? text(ns->href) : std::string_view(); }

std::string lowered(std::string_view name) {
    std::string result(name);
    // The unsigned char parameter matters: std::tolower() is undefined for negative values, which
    // UTF-8 bytes can be where char is signed.
    std::transform(result.begin(), result.end(), result.begin(),
                   [](unsigned char c) { return char(std::tolower(c)); });
    return result;
}

bool contains(const std::string &name, std::initializer_list<std::string_view> parts) {
    return std::any_of(parts.begin(), parts.end(), [&](std::string_view part) { return name.find(part) != std::string::npos; });
}

// Matches the whole name and its case, unlike contains(), which looks for parts of a name.
bool oneOf(std::string_view name, std::initializer_list<std::string_view> names) {
    return std::find(names.begin(), names.end(), name) != names.end();
}

// A property that says where the photo was taken (or where its maker lives).
bool isLocationProperty(std::string_view ns, std::string_view name) {
    // The broad tests use the lowered name and mostly ignore the namespace; the lists further down
    // compare the name as written.
    const std::string lower = lowered(name);
    // Positions and altitudes under any name: GPS fields, coordinates, places.
    if (lower.starts_with("gps") || contains(lower, {"latitude", "longitude", "longtitude", "altitude", "location"}))
        return true;
    // A drone maker's own short names for its position and its target's.
    if (ns == kDrone) return contains(lower, {"lat", "lon", "alt", "gps", "position"});
    // Such plain words count as places only in their own namespace: State is a location here, but
    // not in an unrelated schema.
    if (ns == kPhotoshop) return oneOf(name, {"City", "State", "Country"});
    if (ns == kIptcCore) return oneOf(name, {"CountryCode", "CiAdrCity", "CiAdrCtry", "CiAdrRegion", "CiAdrPcode", "CiAdrExtadr"});
    if (ns == kIptcExtension)
        return oneOf(name, {"City", "CountryName", "CountryCode", "ProvinceState", "Sublocation", "WorldRegion"});
    if (ns == kDynamicMedia) return name == "shotLocation";
    if (ns == kDublinCore) return name == "coverage";
    return false;
}

// HasExtendedXMP refers to a further packet stored apart from this one. Edit::removes() drops it
// whether or not locations are to be removed.
bool isExtendedXmpNote(std::string_view ns, std::string_view name) {
    return ns == kXmpNote && name == "HasExtendedXMP";
}

// Holds a reference to the request, which must outlive it; editedXmp() keeps both for the length
// of one call.
struct Edit {
    const XmpEdit &request;
    bool removes(std::string_view ns, std::string_view name) const {
        // RDF names are the packet's framework: removing one would take every property beneath it
        // along.
        if (ns == kRdf) return false;
        return isExtendedXmpNote(ns, name) || (request.removeLocation && isLocationProperty(ns, name));
    }
    // The value the framed file states for a property, when framing changes it.
    std::optional<int> newValue(std::string_view ns, std::string_view name) const {
        // 1 means upright, and it is set whatever the request says. Like the sizes below, it only
        // replaces a value the packet already has; a missing property is not added.
        if (ns == kTiff && name == "Orientation") return 1;
        const bool widthName = (ns == kTiff && name == "ImageWidth") || (ns == kExif && name == "PixelXDimension");
        const bool heightName = (ns == kTiff && name == "ImageLength") || (ns == kExif && name == "PixelYDimension");
        // A width of 0 or less leaves the packet's value alone. A width of 4000 goes into both
        // tiff:ImageWidth and exif:PixelXDimension.
        if (widthName && request.pixelWidth > 0) return request.pixelWidth;
        if (heightName && request.pixelHeight > 0) return request.pixelHeight;
        return std::nullopt;
    }
};

// Replaces everything inside the element, nested elements included.
void setText(xmlNode *element, int value) {
    const std::string digits = std::to_string(value);
    xmlNodeSetContent(element, reinterpret_cast<const xmlChar *>(digits.c_str()));
}

void editAttributes(xmlNode *element, const Edit &edit) {
    xmlAttr *attribute = element->properties;
    while (attribute) {
        // Taken first, because xmlRemoveProp() frees the attribute.
        xmlAttr *next = attribute->next;
        const std::string_view ns = namespaceOf(attribute->ns), name = text(attribute->name);
        if (edit.removes(ns, name)) {
            xmlRemoveProp(attribute);
        } else if (const std::optional<int> value = edit.newValue(ns, name)) {
            const std::string digits = std::to_string(*value);
            // Replaces the value of the existing attribute. Its namespace is not null here, since
            // newValue() answers only for TIFF and EXIF names.
            xmlSetNsProp(element, attribute->ns, attribute->name, reinterpret_cast<const xmlChar *>(digits.c_str()));
        }
        attribute = next;
    }
}

// Depth-first over the elements below node, as deep as a packet of sound
// size nests (libxml2 refuses deeper documents when it parses them).
void editElements(xmlNode *node, const Edit &edit) {
    // Starts at the children, so the attributes of node itself are left to the caller.
    xmlNode *child = node->children;
    while (child) {
        xmlNode *next = child->next;
        if (child->type == XML_ELEMENT_NODE) {
            const std::string_view ns = namespaceOf(child->ns), name = text(child->name);
            if (edit.removes(ns, name)) {
                // xmlFreeNode() does not detach a node from its parent and siblings, so unlinking
                // has to come first. The whole subtree goes with it.
                xmlUnlinkNode(child);
                xmlFreeNode(child);
            } else {
                editAttributes(child, edit);
                if (const std::optional<int> value = edit.newValue(ns, name)) {
                    setText(child, *value);
                } else {
                    // Goes on into every element that is kept without a new value, so properties
                    // nested in structures and arrays are edited too.
                    editElements(child, edit);
                }
            }
        }
        child = next;
    }
}

// Searches node, its later siblings and all their descendants in document order; a null node gives
// nullptr.
xmlNode *firstDescription(xmlNode *node) {
    for (xmlNode *child = node; child; child = child->next) {
        if (child->type != XML_ELEMENT_NODE) continue;
        if (namespaceOf(child->ns) == kRdf && text(child->name) == "Description") return child;
        if (xmlNode *found = firstDescription(child->children)) return found;
    }
    return nullptr;
}

// Returns false when there is no rdf:Description to carry the mark, and editedXmp() then gives up
// on the packet.
bool addMark(xmlDoc *doc) {
    xmlNode *description = firstDescription(xmlDocGetRootElement(doc));
    if (!description) return false;
    const auto *href = reinterpret_cast<const xmlChar *>(kFramedMarkNamespace);
    // Reusing a declaration in scope means a packet marked earlier keeps its one mark:
    // xmlSetNsProp() then overwrites the attribute instead of adding another.
    xmlNs *ns = xmlSearchNsByHref(doc, description, href);
    if (!ns) ns = xmlNewNs(description, href, reinterpret_cast<const xmlChar *>(kMarkPrefix));
    // xmlNewNs() gives null, for one, when this element already binds the same prefix to another
    // URI.
    if (!ns) return false;
    xmlSetNsProp(description, ns, reinterpret_cast<const xmlChar *>(kMarkProperty),
                 reinterpret_cast<const xmlChar *>("True"));
    return true;
}

std::optional<std::string> serialized(xmlDoc *doc) {
    xmlBuffer *buffer = xmlBufferCreate();
    if (!buffer) return std::nullopt;
    std::optional<std::string> result;
    // Leaves out the XML declaration; the xpacket processing instructions are nodes of the
    // document and are written with it.
    if (xmlSaveCtxt *save = xmlSaveToBuffer(buffer, "UTF-8", XML_SAVE_NO_DECL | XML_SAVE_AS_XML)) {
        const long written = xmlSaveDoc(save, doc);
        // Closing flushes the remaining output into buffer, so the content may be read only after
        // this.
        xmlSaveClose(save);
        if (written >= 0) result = std::string(reinterpret_cast<const char *>(xmlBufferContent(buffer)), size_t(xmlBufferLength(buffer)));
    }
    xmlBufferFree(buffer);
    return result;
}

// Parses a packet without the network, entity substitution or DTD loading.
DocRef parsedPacket(const std::string &packet) {
    // xmlReadMemory() takes the length as an int, so a larger packet is refused here instead of
    // having its size cut by the cast below.
    if (packet.size() > INT_MAX) return nullptr;
    // libxml2 sets up its globals once, before any thread parses.
    static std::once_flag started;
    std::call_once(started, xmlInitParser);
    const int options = XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING;
    DocRef doc(xmlReadMemory(packet.data(), int(packet.size()), nullptr, "UTF-8", options));
    // A DOCTYPE leaves an internal subset in the tree. Refusing it keeps out packets that declare
    // entities of their own.
    if (!doc || doc->intSubset || !xmlDocGetRootElement(doc.get())) return nullptr;
    return doc;
}

// For an element this joins the text of all its descendants, for an attribute it is the value.
// Null content becomes an empty string.
std::string contentOf(const xmlNode *node) {
    xmlChar *content = xmlNodeGetContent(node);
    std::string result(text(content));
    xmlFree(content);  // matches the allocation in xmlNodeGetContent()
    return result;
}

// An element property's value: its own text, or the first item of an array in it.
std::optional<std::string> elementValue(const xmlNode *property) {
    // The first RDF child decides. A dc:creator holding an rdf:Seq with the items A and B gives
    // "A"; an array without items gives nullopt, while an element with no RDF child gives its own
    // text, which may be empty.
    for (const xmlNode *child = property->children; child; child = child->next) {
        if (child->type != XML_ELEMENT_NODE || namespaceOf(child->ns) != kRdf) continue;
        for (const xmlNode *item = child->children; item; item = item->next) {
            if (item->type == XML_ELEMENT_NODE && text(item->name) == "li") return contentOf(item);
        }
        return std::nullopt;
    }
    return contentOf(property);
}

std::optional<std::string> findProperty(const xmlNode *node, std::string_view ns, std::string_view name, int depth) {
    // A packet nests a handful of levels; a deeper one is not worth the stack.
    if (depth > 64) return std::nullopt;
    // At each element its attributes come first, then the element itself, then its children.
    // Siblings are handled by this loop, so only nesting adds to depth.
    for (; node; node = node->next) {
        if (node->type != XML_ELEMENT_NODE) continue;
        for (const xmlAttr *attribute = node->properties; attribute; attribute = attribute->next) {
            if (namespaceOf(attribute->ns) == ns && text(attribute->name) == name) return contentOf(reinterpret_cast<const xmlNode *>(attribute));
        }
        // An array without items ends the search of this sibling list with nullopt, but the levels
        // above carry on with their next siblings.
        if (namespaceOf(node->ns) == ns && text(node->name) == name) return elementValue(node);
        if (auto found = findProperty(node->children, ns, name, depth + 1)) return found;
    }
    return std::nullopt;
}

}  // namespace

// Properties that are not found are skipped, so positions in the result need not match those in
// properties: three asked for and two found give two strings. A packet that cannot be parsed gives
// an empty list.
std::vector<std::string> xmpPropertyTexts(const std::string &packet, std::span<const XmpProperty> properties) {
    std::vector<std::string> texts;
    DocRef doc = parsedPacket(packet);
    if (!doc) return texts;
    for (const XmpProperty &property : properties) {
        if (auto text = findProperty(xmlDocGetRootElement(doc.get()), property.ns, property.name, 0)) texts.push_back(std::move(*text));
    }
    return texts;
}

std::optional<std::string> editedXmp(const std::string &packet, const XmpEdit &edit) {
    DocRef doc = parsedPacket(packet);
    if (!doc) return std::nullopt;
    const Edit editing{edit};
    xmlNode *root = xmlDocGetRootElement(doc.get());
    // editElements() covers only what lies below the root, so the root's own attributes are edited
    // here.
    editAttributes(root, editing);
    editElements(root, editing);
    // Comes after the removals, so the mark lands on a Description that is still in the tree.
    if (!addMark(doc.get())) return std::nullopt;
    return serialized(doc.get());
}

// Uses the same namespace, property and value as addMark(), so the mark reads the same in either
// kind of packet. The bytes EF BB BF in begin are the UTF-8 byte order mark, and end="w" declares
// the packet writable.
std::string markOnlyXmp() {
    return std::string("<?xpacket begin=\"\xEF\xBB\xBF\" id=\"W5M0MpCehiHzreSzNTczkc9d\"?>") +
           "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\"><rdf:RDF xmlns:rdf=\"" + std::string(kRdf) +
           "\"><rdf:Description rdf:about=\"\" xmlns:" + kMarkPrefix + "=\"" + kFramedMarkNamespace + "\" " +
           kMarkPrefix + ":" + kMarkProperty + "=\"True\"/></rdf:RDF></x:xmpmeta><?xpacket end=\"w\"?>";
}

}  // namespace pixwork
