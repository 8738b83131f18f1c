// The XML scanner of the track readers: tags with their text, comments and CDATA, the attribute
// look-up, the normalisation, and the walk's nesting errors; no input may make it read past the
// end of its text.

#include "devtool/files/XmlScan.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

struct Scanned {
  std::string text, name, attributes;
  bool empty;
};

// Every tag of text; the last entry holds the end code as name ("-1" or "-2") and the text
// after the last tag.
std::vector<Scanned> ScanAll(std::string_view text) {
  // Next fills tag and returns 0 for each tag it finds. Any other value ends the loop: the first
  // test expects -1 at a clean end and -2 on truncated input.
  XmlScanner scanner(text);
  std::vector<Scanned> tags;
  XmlTag tag;
  int result;
  while ((result = scanner.Next(tag)) == 0)
    tags.push_back(
        {std::string(tag.text), std::string(tag.name), std::string(tag.attributes), tag.empty});
  // After the loop, tag.text still holds the text that followed the last tag, such as "tail"
  // below. The entry stores the end code as its name.
  tags.push_back({std::string(tag.text), std::to_string(result), "", false});
  return tags;
}

// Logs each opened element as "+name@depth" and each closed one as "-name=text", so one string
// vector shows both the order of events and the nesting.
class Recorder final : public IXmlElementHandler {
 public:
  bool Open(std::span<const std::string_view> path, const XmlTag&) override {
    // path.back() is the element just opened and path.size() is its depth, so the b inside
    // "<a><b>" logs "+b@2".
    events.push_back("+" + std::string(path.back()) + "@" + std::to_string(path.size()));
    return true;
  }
  bool Close(std::span<const std::string_view> path, std::string_view text,
             const XmlTag&) override {
    // The text comes as the walk delivers it; the walk test expects " 2 " to arrive as "2".
    events.push_back("-" + std::string(path.back()) + "=" + std::string(text));
    return true;
  }
  std::vector<std::string> events;
};

}  // namespace

TEST(XmlScan, GivesTagsWithTheirTextCommentsAndCdata) {
  const std::vector<Scanned> tags = ScanAll(
      "<?xml version=\"1.0\"?>\r\n<a x='1>2' y = \"q\">\n  some  text \t<b/><!-- a <c> -->"
      "<d><![CDATA[<pre>x</pre>]]>\r\n</d><e ><![CDATA[1]]> and <![CDATA[2]]></e>  tail ");
  // Each tag's entry holds the text before that tag, trimmed. A quoted attribute may contain '>'
  // (x='1>2'). A comment appears as the tag "!--" with its body as attributes. A single CDATA
  // section is unwrapped, but text mixing two sections comes back raw.
  const std::vector<Scanned> expected = {
      {"", "?xml", "version=\"1.0\"", true},
      {"", "a", "x='1>2' y = \"q\"", false},
      {"some  text", "b", "", true},
      {"", "!--", " a <c> ", false},
      {"", "d", "", false},
      {"<pre>x</pre>", "/d", "", false},
      {"", "e", "", false},
      {"<![CDATA[1]]> and <![CDATA[2]]>", "/e", "", false},
      {"tail", "-1", "", false},
  };
  ASSERT_EQ(tags.size(), expected.size());
  for (std::size_t i = 0; i < tags.size(); ++i) {
    EXPECT_EQ(tags[i].text, expected[i].text) << i;
    EXPECT_EQ(tags[i].name, expected[i].name) << i;
    EXPECT_EQ(tags[i].attributes, expected[i].attributes) << i;
    EXPECT_EQ(tags[i].empty, expected[i].empty) << i;
  }
  // A cut-off tag, attribute, comment or CDATA section must end with -2, never -1 or 0.
  for (const char* truncated : {"<a", "<a x='>", "<!-- no end ->", "<a><![CDATA[ x ]]"})
    EXPECT_EQ(ScanAll(truncated).back().name, "-2") << truncated;
}

TEST(XmlScan, FindsAttributesByWholeName) {
  // The look-up matches whole names only, so "lat" skips "minlat". The unquoted lon=3 stops the
  // search, which is why name after it is not found.
  const std::string_view attributes = "minlat=\"1.5\" lat = '2' lon=3 name=\"a'b\" bad=\"open";
  EXPECT_EQ(FindXmlAttribute(attributes, "lat"), "2");
  EXPECT_EQ(FindXmlAttribute(attributes, "minlat"), "1.5");
  EXPECT_FALSE(FindXmlAttribute(attributes, "lon"));   // unquoted value: malformed
  EXPECT_FALSE(FindXmlAttribute(attributes, "name"));  // after a malformed one: not reached
  EXPECT_EQ(FindXmlAttribute("name=\"a'b\" x", "name"), "a'b");
  EXPECT_FALSE(FindXmlAttribute("bad=\"open", "bad"));
  EXPECT_FALSE(FindXmlAttribute("", "lat"));
  // A name that merely starts with "lat" does not match it.
  EXPECT_FALSE(FindXmlAttribute("latitude=\"1\"", "lat"));
}

TEST(XmlScan, NormalisesBlanks) {
  // Every run of spaces, tabs and line breaks becomes one space, and blanks at either end are
  // dropped.
  EXPECT_EQ(NormaliseText(" \r\n 0 1\t\t2\r\n3 \n"), "0 1 2 3");
  EXPECT_EQ(NormaliseText("\r\n\t "), "");
  EXPECT_EQ(NormaliseText("a"), "a");
}

TEST(XmlScan, WalkGivesElementsWithTheirTextsAndSkipsComments) {
  Recorder recorder;
  std::string error;
  ASSERT_EQ(
      WalkXml("\xEF\xBB\xBF<?xml?><!-- c --><a><b>1</b><c/><b> 2 </b></a>", true, recorder, error),
      0)
      << error;
  EXPECT_EQ(recorder.events, (std::vector<std::string>{"+a@1", "+b@2", "-b=1", "+c@2",
                                                       "-c=", "+b@2", "-b=2", "-a="}));
}

TEST(XmlScan, WalkReportsEveryFaultOfTheNesting) {
  // Builds twenty nested opening tags; the error names <n19>, the twentieth level.
  const std::string deep = [] {
    std::string t = "<?xml?>";
    for (int i = 0; i < 20; ++i)
      t += "<n" + std::to_string(i) + ">";
    return t;
  }();
  const struct {
    std::string text;
    bool declaration;
    const char* error;
  } cases[] = {
      {"", true, "No tags found"},
      {"  plain text ", true, "No tags found"},
      {"<gpx/>", true, "Missing opening tag '<?xml>'"},
      {"\xFF\xFE<?xml?>", true, "Unknown BOM before opening tag '<?xml>'"},
      {"junk<Document/>", false, "Unknown BOM before opening tag"},
      {deep, true, "Nesting limit exceeded at tag <n19>"},
      {"<?xml?><a>x<b/></a>", true, "Data found before tag <b>"},
      {"<?xml?><a><b></a>", true, "Tag <b> is terminated by </a>"},
      {"<?xml?><a></a></a>", true, "Terminating tag </a> encountered at root level"},
      {"<?xml?><a><b", true, "End-of-file encountered within a tag"},
      {"<?xml?><a><!-- open", true, "End-of-file encountered within a tag"},
      {"<?xml?><a><b/>", true, "Nesting level not zero at end-of-file"},
      {"<?xml?><a/>tail", true, "Data found after last tag"},
      {"<?xml?><averyveryverylongname12345></b>", true,
       "Tag <averyveryverylongnam...> is terminated by </b>"},
  };
  for (const auto& c : cases) {
    Recorder recorder;
    std::string error;
    // Every faulty text must give -1 and exactly the expected message.
    EXPECT_EQ(WalkXml(c.text, c.declaration, recorder, error), -1) << c.text;
    EXPECT_EQ(error, c.error) << c.text;
  }
}

// Every prefix of a document, scanned from a heap block of exactly its size (no terminator):
// the sanitizer catches any read past the end.
TEST(XmlScan, NoPrefixOfADocumentMakesTheWalkReadPastItsEnd) {
  const std::string document =
      "\xEF\xBB\xBF<?xml version='1.0'?>\r\n<gpx a=\"1\"><!-- c --><trk><trkseg>"
      "<trkpt lat='1' lon=\"2\"><time>2020-01-01T00:00:00Z</time></trkpt></trkseg></trk>"
      "<d><![CDATA[x]]></d><e/></gpx>\r\n";
  // Only the declaration alone (with the blanks after it) and the whole document are complete.
  const std::size_t declarationEnd = document.find("?>") + 2;
  const std::size_t rootStart = document.find("<gpx");
  for (std::size_t n = 0; n <= document.size(); ++n) {
    // The block holds only the n copied bytes, with one byte for the empty prefix. The view never
    // covers more than n.
    const auto block = std::make_unique<char[]>(n ? n : 1);
    std::memcpy(block.get(), document.data(), n);
    Recorder recorder;
    std::string error;
    const int result = WalkXml(std::string_view(block.get(), n), true, recorder, error);
    // Example: with n = document.size() - 2 the prefix ends right after "</gpx>", and the missing
    // "\r\n" is only trailing blanks. Between declarationEnd and rootStart the prefix holds the
    // declaration plus "\r\n".
    const bool complete = (n >= declarationEnd && n <= rootStart) || n >= document.size() - 2;
    EXPECT_EQ(result, complete ? 0 : -1) << n << ": " << error;
  }
}
