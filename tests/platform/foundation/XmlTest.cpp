/*
 * Checks parsing XML text into a document and walking its elements for text, attributes, children
 * and siblings. The tests go through rootOf, and many through textOf, which reads the text of the
 * root or of its first child. Text and attributes come in two forms: text() and attributes() give
 * valid UTF-8, while textBytes() and attributeBytes() also give what is not. Malformed input still
 * yields a document, but one without a root.
 */
#include "platform/foundation/Xml.h"

#include <string>

#include <gtest/gtest.h>

#include "platform/foundation/Text.h"

namespace brontalzel::platform {
namespace {

using Attributes = std::vector<std::pair<std::string, std::string>>;

// The document pointer is a temporary, so the returned element has to keep the document alive by
// itself. Bad input must give a document without a root, not a null pointer, because the pointer
// is dereferenced unchecked.
std::optional<XmlElement> rootOf(std::string_view text) { return XmlDocument::parse(text)->root(); }

// The text of the root element, or of its first child when `ofChild` is set.
std::optional<std::string> textOf(std::string_view document, bool ofChild = false) {
    // The ASSERT macros return void and cannot be used in this function. An EXPECT records the
    // failure and the explicit return prevents reading a missing element, so a nullopt expected by
    // a caller cannot hide a failed parse.
    std::optional<XmlElement> root = rootOf(document);
    EXPECT_TRUE(root) << document;
    if (!root) return std::nullopt;
    if (!ofChild) return root->text();
    std::optional<XmlElement> child = root->firstChild();
    EXPECT_TRUE(child) << document;
    return child ? child->text() : std::nullopt;
}

TEST(XmlText, FollowsTheOwnTextRules) {
    struct Case {
        const char* document;
        std::optional<std::string> expected;
    };
    // None and "" differ: a self-closed element has no text, an empty tag pair has "". Whitespace
    // is trimmed at both ends, inside CDATA too, and kept in the middle. A self-closed child ends
    // the text, so " before <C/> after " gives "before". Comments and processing instructions do
    // not end it, and the pieces around them are joined.
    const Case cases[] = {
        {"<E/>", std::nullopt},
        {"<E />", std::nullopt},
        {"<E\n\t/>", std::nullopt},
        {"<E x='1' y=\"2\"/>", std::nullopt},
        {"<E></E>", ""},
        {"<E x='/>'></E>", ""},            // a '/>' inside a value does not close the tag
        {"<E x=\"a/\" />", std::nullopt},
        {"<E>  \n\t </E>", ""},
        {"<E>  hello  world \r\n</E>", "hello  world"},
        {"<E> <![CDATA[ http://a/?x=1&y=2 ]]> </E>", "http://a/?x=1&y=2"},
        {"<E><![CDATA[a&amp;<b>]]></E>", "a&amp;<b>"},  // CDATA stays as written
        {"<E>text<C>child</C></E>", std::nullopt},
        {"<E>text<C></C></E>", std::nullopt},
        {"<E><C x=\"/\"></C></E>", std::nullopt},
        {"<E><C/>text<D>x</D></E>", std::nullopt},  // any child written with tags takes the text away
        {"<E>text<C/></E>", "text"},
        {"<E><C/></E>", ""},
        {"<E> before <C/> after </E>", "before"},
        {"<E>a&amp;b&#38;c&#x26;d&lt;&gt;&quot;&apos;</E>", "a&b&c&d<>\"'"},
        {"<E>&#233;t&#xE9;</E>", "\xC3\xA9t\xC3\xA9"},
        {"<E>a<!-- comment <C>x</C> -->b<?pi data?>c</E>", "abc"},
        {"<E>\xFF</E>", std::nullopt},  // not UTF-8
        {"\xEF\xBB\xBF<E>bom</E>", "bom"},
        {"<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<!-- c -->\n<E>x</E>\n", "x"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.document);
        EXPECT_EQ(textOf(c.document), c.expected);
    }
}

TEST(XmlText, ChildTextsFollowTheSameRules) {
    EXPECT_EQ(textOf("<A><Impression/></A>", true), std::nullopt);
    EXPECT_EQ(textOf("<A><Impression></Impression></A>", true), "");
    // The line break and spaces before Impression are text, so the first child is still that
    // element.
    EXPECT_EQ(textOf("<A>\n  <Impression id=\"1\"><![CDATA[http://t/i?a=1]]></Impression>\n</A>", true),
              "http://t/i?a=1");
    // B holds nothing but a self-closed child, which gives "" and not none.
    EXPECT_EQ(textOf("<A><B><C/></B></A>", true), "");
    EXPECT_EQ(textOf("<A><B x='1'/><C/></A>"), "");
}

TEST(XmlAttributes, ComeInDocumentOrderWithReferencesDecoded) {
    std::optional<XmlElement> root =
        rootOf("<E b=\"2\" a='1' c='x&amp;y&#38;z' d=\"&lt;&quot;\" e=\"\" f=\"\xFF\"/>");
    ASSERT_TRUE(root);
    // f is left out because its value is not UTF-8, while the empty e stays in the list.
    EXPECT_EQ(root->attributes(), (Attributes{{"b", "2"}, {"a", "1"}, {"c", "x&y&z"}, {"d", "<\""}, {"e", ""}}));
    EXPECT_EQ(root->attribute("c"), "x&y&z");
    EXPECT_EQ(root->attribute("e"), "");
    EXPECT_EQ(root->attribute("missing"), std::nullopt);
    EXPECT_EQ(root->attribute("f"), std::nullopt) << "a value that is not UTF-8";
    EXPECT_TRUE(rootOf("<E/>")->attributes().empty());
}

TEST(XmlBytes, KeepWhatIsNotUtf8UnderTheSameTextRules) {
    struct Case {
        const char* document;
        std::optional<std::string> bytes;
    };
    // The surrogate 0xD800 splits into the bit groups 1101, 100000 and 000000, which the
    // three-byte pattern turns into ED A0 80. UTF-8 does not allow that result, so such an element
    // has bytes but no text. In the second case C3 announces a continuation byte and '(' is none.
    const Case cases[] = {
        {"<E>\xFF</E>", "\xFF"},
        {"<E> a&amp;\xC3(&#233; <C/>after</E>", "a&\xC3(\xC3\xA9"},  // references stay decoded
        {"<E><![CDATA[ \xE9&lt; ]]></E>", "\xE9&lt;"},
        {"<E>&#xD800;</E>", "\xED\xA0\x80"},  // a reference to a surrogate decodes to bytes that are not UTF-8
        {"<E>caf\xC3\xA9</E>", "caf\xC3\xA9"},
        {"<E></E>", ""},
        {"<E/>", std::nullopt},
        {"<E>\xFF<C>x</C></E>", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.document);
        std::optional<XmlElement> root = rootOf(c.document);
        ASSERT_TRUE(root);
        EXPECT_EQ(root->textBytes(), c.bytes);
        // Ties both forms together: text() equals the bytes when they are valid UTF-8 and is none
        // otherwise, also when there are no bytes at all.
        const bool utf8 = c.bytes && isValidUtf8(*c.bytes);
        EXPECT_EQ(root->text(), utf8 ? c.bytes : std::nullopt);
    }
}

TEST(XmlBytes, AttributeBytesKeepNamesAndValuesThatAreNotUtf8) {
    std::optional<XmlElement> root = rootOf("<E a='1' b=\"\xFF&amp;\" c\xFE='2' d='&#233;'/>");
    ASSERT_TRUE(root);
    EXPECT_EQ(root->attributeBytes(), (Attributes{{"a", "1"}, {"b", "\xFF&"}, {"c\xFE", "2"}, {"d", "\xC3\xA9"}}));
    // b drops out for its value and c\xFE for its name, so one bad half is enough to hide the
    // pair.
    EXPECT_EQ(root->attributes(), (Attributes{{"a", "1"}, {"d", "\xC3\xA9"}}));
    EXPECT_TRUE(rootOf("<E/>")->attributeBytes().empty());
}

TEST(XmlWalk, FindsChildrenAndSiblingsByNameOrAny) {
    std::optional<XmlElement> root = rootOf(
        "<VAST version=\"3.0\">text<Ad id=\"1\"><InLine/></Ad><!-- c --><Other/><Ad id=\"2\"/><ad id=\"3\"/></VAST>");
    ASSERT_TRUE(root);
    EXPECT_EQ(root->name(), "VAST");

    std::optional<XmlElement> first = root->firstChild("Ad");
    ASSERT_TRUE(first);
    EXPECT_EQ(first->attribute("id"), "1");
    // A search by name passes over Other and the comment to reach the next Ad.
    std::optional<XmlElement> second = first->nextSibling("Ad");
    ASSERT_TRUE(second);
    EXPECT_EQ(second->attribute("id"), "2");
    EXPECT_FALSE(second->nextSibling("Ad")) << "names are compared with their case";
    // Without a name, the lower-case ad that the search just refused is the next sibling.
    EXPECT_EQ(second->nextSibling()->attribute("id"), "3");

    EXPECT_EQ(root->firstChild()->attribute("id"), "1") << "text is no element";
    EXPECT_EQ(first->nextSibling()->name(), "Other") << "comments are no elements";
    EXPECT_EQ(first->firstChild()->name(), "InLine");
    EXPECT_FALSE(first->firstChild()->firstChild());
    EXPECT_FALSE(root->firstChild("Missing"));
    EXPECT_FALSE(root->nextSibling());
}

TEST(XmlWalk, AnElementKeepsItsDocumentAlive) {
    // Declared outside the block so that it outlives the document pointer. The reads below work
    // only if the element shares ownership of the tree.
    std::optional<XmlElement> child;
    {
        std::shared_ptr<XmlDocument> document = XmlDocument::parse("<a><b x='1'>t</b></a>");
        child = document->root()->firstChild("b");
    }
    ASSERT_TRUE(child);
    EXPECT_EQ(child->text(), "t");
    EXPECT_EQ(child->attribute("x"), "1");
}

TEST(XmlWalk, DeepNestingNeitherFailsNorExhaustsTheStack) {
    // With a recursive parser or destructor, each level would take a stack frame, and this depth
    // could overflow the stack.
    const int depth = 100000;
    std::string text;
    for (int i = 0; i < depth; ++i) text += "<a>";
    text += "bottom";
    for (int i = 0; i < depth; ++i) text += "</a>";
    std::optional<XmlElement> element = rootOf(text);
    // Starts at 1 for the root, so the walk ends with one level per opening tag.
    int levels = 1;
    while (element && element->firstChild()) {
        element = element->firstChild();
        ++levels;
    }
    EXPECT_EQ(levels, depth);
    ASSERT_TRUE(element);
    EXPECT_EQ(element->text(), "bottom");
}

TEST(XmlBadInput, MalformedInputHasNoRoot) {
    // Strings rather than char pointers, because one case holds a NUL byte. Its length of 8 is
    // given explicitly, since the text would otherwise end after "<a>".
    const std::string bad[] = {
        "",           "   ",          "text",         "<a>",             "<a></b>",    "<a><b></a></b>",
        "<a/><b/>",   "<a/>junk",     "junk<a/>",     "<a x='1></a>",    "<a>1 < 2</a>", "<",
        "<!-- c -->", "<a x=1/>",     "<a><![CDATA[x</a>", "<a>", "<?xml version=\"1.0\"?>",
        std::string("<a>\0</a>", 8),
        "{\"Ad\":[]}",
    };
    for (const std::string& text : bad) {
        EXPECT_FALSE(rootOf(text)) << text;
    }
    // Whitespace and comments around the root are allowed, unlike the junk above.
    EXPECT_TRUE(rootOf("  <a/>  <!-- after -->\n"));
}

TEST(XmlBadInput, DocumentTypeDeclarationsExpandNothing) {
    // The declared entity is not replaced: its reference stays in the text as written, whether the
    // declaration holds a value or names a file.
    EXPECT_EQ(textOf("<!DOCTYPE a [<!ENTITY e \"boom\">]><a>&e;</a>"), "&e;");
    EXPECT_EQ(textOf("<!DOCTYPE a [<!ENTITY e SYSTEM \"file:///etc/passwd\">]><a>&e;</a>"), "&e;");
    // Naming an external definition neither fails the parse nor changes the text.
    EXPECT_EQ(textOf("<!DOCTYPE a SYSTEM \"http://127.0.0.1:1/x.dtd\"><a>x</a>"), "x");
}

}  // namespace
}  // namespace brontalzel::platform
