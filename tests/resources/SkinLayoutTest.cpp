// The six layouts of the skin: written in the framework's XML subset, using
// only its elements and attributes, naming only images the archive holds, and
// carrying every control the windows bind by name.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "tests/resources/SkinFiles.h"

namespace {

using TestSupport::EmbeddedSkin;

// One parsed element: its tag name, its attributes in document order with repeats kept so tests
// can detect them, and its child elements; text content is not kept.
struct Element {
  std::string name;
  std::vector<std::pair<std::string, std::string>> attributes;
  std::vector<Element> children;

  // A linear search that returns the first attribute with the key, or nullptr when there is none;
  // the pointer stays valid only while the attributes vector is unchanged.
  const std::string* Attribute(std::string_view key) const {
    for (const auto& [k, v] : attributes) {
      if (k == key) return &v;
    }
    return nullptr;
  }
};

// A strict reader of the subset: white space is anything up to U+0020, "<!"
// runs to the next "->", "<?" to the next "?>", names are letters, digits,
// "_" and ":", values are in double quotes, and a "<" inside an element that
// is not "</" starts a child (so a comment must be followed by an element).
class SubsetReader {
 public:
  // Holds only a view of the text, so the caller's string must outlive the reader; the offset
  // starts at 0 and only moves forward.
  explicit SubsetReader(std::string_view text) : s_(text) {}

  // Parses one root element, then requires that only white space, comments and processing
  // instructions follow it; on failure it returns nullopt and error() holds the first message.
  std::optional<Element> Read() {
    // A leading UTF-8 byte order mark is skipped by starting at offset 3.
    if (s_.starts_with("\xEF\xBB\xBF")) i_ = 3;
    Element root;
    if (!ParseElement(root)) return std::nullopt;
    SkipMarkup();
    if (i_ != s_.size()) return Fail("Text after the root element");
    return root;
  }
  const std::string& error() const { return error_; }

 private:
  // Records only the first failure, with the current offset and up to 40 characters from there, so
  // the innermost cause survives the returns up the recursion; returning nullopt lets Read use it
  // directly, and the bool methods write it as Fail(...), false.
  std::nullopt_t Fail(std::string message) {
    if (error_.empty()) error_ = message + " at offset " + std::to_string(i_) + ": " + std::string(s_.substr(i_, 40));
    return std::nullopt;
  }
  // Whether the unread text starts with the token; it is false for a non-empty token once the end
  // is reached.
  bool At(std::string_view token) const { return s_.substr(i_).starts_with(token); }
  void SkipWhite() {
    while (i_ < s_.size() && static_cast<unsigned char>(s_[i_]) <= 0x20) ++i_;
  }
  // Skips white space and any run of "<!" and "<?" blocks; it returns false only when a block has
  // no terminator.
  bool SkipMarkup() {
    for (;;) {
      SkipWhite();
      const char* end = At("<!") ? "->" : At("<?") ? "?>" : nullptr;
      if (end == nullptr) return true;
      // The search starts after the two opening characters: for "<!-- x -->" it finds "->" at
      // offset 8 and moves i_ to 10, past the whole block.
      const auto found = s_.find(end, i_ + 2);
      if (found == std::string_view::npos) return Fail("Unterminated markup declaration"), false;
      i_ = found + 2;
    }
  }
  // Reads letters, digits, "_" and ":", and may return an empty string, which callers treat as a
  // parse error; isalnum gets an unsigned char, so in the "C" locale bytes of 0x80 and up are not
  // name characters.
  std::string ReadName() {
    const std::size_t start = i_;
    while (i_ < s_.size() && (std::isalnum(static_cast<unsigned char>(s_[i_])) || s_[i_] == '_' || s_[i_] == ':')) ++i_;
    return std::string(s_.substr(start, i_ - start));
  }
  // Replaces only the five predefined XML entities; any other "&...;" sequence, such as "&nbsp;",
  // is copied unchanged, as the last test checks.
  static std::string Decode(std::string_view raw) {
    static const std::pair<std::string_view, char> kEntities[] = {
        {"&amp;", '&'}, {"&lt;", '<'}, {"&gt;", '>'}, {"&quot;", '"'}, {"&apos;", '\''}};
    std::string out;
    for (std::size_t i = 0; i < raw.size();) {
      bool decoded = false;
      for (const auto& [entity, c] : kEntities) {
        if (raw.substr(i).starts_with(entity)) {
          // Emits the character and skips the whole entity, so "&lt;" advances i by 4.
          out += c, i += entity.size(), decoded = true;
          break;
        }
      }
      if (!decoded) out += raw[i++];
    }
    return out;
  }
  // Parses one element after optional leading markup; on success i_ is just past its "/>" or past
  // the ">" of its closing tag.
  bool ParseElement(Element& e) {
    if (!SkipMarkup()) return false;
    if (!At("<")) return Fail("Expected start tag"), false;
    ++i_;
    e.name = ReadName();
    if (e.name.empty()) return Fail("Error parsing element name"), false;
    for (;;) {
      SkipWhite();
      // A self-closing tag has no children and no closing tag to match.
      if (At("/>")) {
        i_ += 2;
        return true;
      }
      if (At(">")) break;
      std::string key = ReadName();
      SkipWhite();
      // A key needs "=" after optional white space, so a bare attribute such as "<Window a />"
      // fails here.
      if (key.empty() || !At("=")) return Fail("Error while parsing attributes"), false;
      ++i_;
      SkipWhite();
      // Only a double quote opens a value, so a='1' fails here.
      if (!At("\"")) return Fail("Expected attribute value"), false;
      // The value runs to the next double quote, so it cannot hold a raw one; an escaped &quot; is
      // decoded afterwards.
      const auto close = s_.find('"', i_ + 1);
      if (close == std::string_view::npos) return Fail("Error while parsing attribute string"), false;
      e.attributes.emplace_back(std::move(key), Decode(s_.substr(i_ + 1, close - i_ - 1)));
      i_ = close + 1;
    }
    // Moves past the ">" of the start tag.
    ++i_;
    for (;;) {
      // Text between children is skipped by jumping to the next "<", and anything there other than
      // "</" is parsed as a child. In "<Window><Control /><!-- last --></Window>" the child parse
      // skips the comment, then meets "</", reads an empty name and fails with the name error.
      const auto lt = s_.find('<', i_);
      if (lt == std::string_view::npos) return Fail("Expected end-tag start"), false;
      i_ = lt;
      if (At("</")) break;
      Element child;
      if (!ParseElement(child)) return false;
      e.children.push_back(std::move(child));
    }
    // Moves past "</"; the closing name must equal the start name exactly, and only white space
    // may come before its ">".
    i_ += 2;
    if (ReadName() != e.name) return Fail("Unmatched closing tag"), false;
    SkipWhite();
    if (!At(">")) return Fail("Unmatched closing tag"), false;
    ++i_;
    return true;
  }

  // Parse state: the text being read, the read offset into it, and the first error message.
  std::string_view s_;
  std::size_t i_ = 0;
  std::string error_;
};

// The layout entries every test loads from the archive, by entry name.
const char* const kLayouts[] = {"mainWnd.xml",   "MessageBox1Wnd.xml", "MessageBox2Wnd.xml",
                                "exitTipWnd.xml", "NetworkTipWnd.xml",  "InstalledPathTipWnd.xml"};

// Looks the entry up and parses it; a missing entry or a parse error is a non-fatal failure and
// returns an empty Element, so the calling test goes on and fails at its later checks.
Element LoadLayout(const std::string& name) {
  const auto& files = EmbeddedSkin().files;
  const auto it = files.find(name);
  if (it == files.end()) {
    ADD_FAILURE() << name << " is not in the skin";
    return {};
  }
  SubsetReader reader(it->second);
  auto root = reader.Read();
  if (!root) {
    ADD_FAILURE() << name << ": " << reader.error();
    return {};
  }
  return *root;
}

// A pre-order, depth-first visit: the element itself, then each child subtree in document order.
void Walk(const Element& e, const std::function<void(const Element&)>& visit) {
  visit(e);
  for (const Element& child : e.children) Walk(child, visit);
}

// Finds the first element in document order, the root included, whose name attribute equals the
// name, or nullptr; the walk still visits the whole tree, and the !found guard keeps the earliest
// match.
const Element* FindNamed(const Element& root, std::string_view name) {
  const Element* found = nullptr;
  Walk(root, [&](const Element& e) {
    if (const auto* n = e.Attribute("name"); n && *n == name && !found) found = &e;
  });
  return found;
}

// The entry an image attribute names: a plain name or the file='...' pair of
// a description; "\" and "/" both separate folders.
std::string ImageFile(const std::string& description) {
  // For file='res\a.png' followed by other pairs, the value runs to the next single quote and
  // becomes res/a.png.
  std::string file = description;
  if (const auto at = description.find("file='"); at != std::string::npos) {
    const auto end = description.find('\'', at + 6);
    file = description.substr(at + 6, end - at - 6);
  }
  std::replace(file.begin(), file.end(), '\\', '/');
  return file;
}

// For each layout, checks that the root is a Window, that every element is one of the listed
// kinds, that attribute keys are unique per element and lowercase, that control names are unique,
// and that each font attribute names a declared Font id.
TEST(ResourcesSkinLayout, LayoutsAreWellFormedInTheSubset) {
  const std::set<std::string> elements = {"Window", "Font", "Control", "Label", "Button", "CheckBox", "Edit",
                                          "Progress", "VerticalLayout", "HorizontalLayout", "TabLayout",
                                          "SequenceLabel"};
  for (const char* layout : kLayouts) {
    SCOPED_TRACE(layout);
    const Element root = LoadLayout(layout);
    EXPECT_EQ(root.name, "Window");
    std::set<std::string> names, fonts;
    // Fonts are collected before the walk and only from direct children of the root, so a control
    // may use a font declared after it, but not one declared deeper in the tree.
    for (const Element& font : root.children) {
      if (font.name != "Font") continue;
      // This ASSERT ends the whole test at a Font without an id, so later layouts are not checked.
      ASSERT_NE(font.Attribute("id"), nullptr);
      EXPECT_TRUE(fonts.insert(*font.Attribute("id")).second) << "font " << *font.Attribute("id") << " twice";
      EXPECT_EQ(*font.Attribute("name"), "微软雅黑");
    }
    Walk(root, [&](const Element& e) {
      EXPECT_TRUE(elements.count(e.name)) << "unknown element " << e.name;
      std::set<std::string> keys;
      for (const auto& [key, value] : e.attributes) {
        EXPECT_TRUE(keys.insert(key).second) << e.name << " sets " << key << " twice";
        EXPECT_TRUE(std::none_of(key.begin(), key.end(), [](char c) { return std::isupper(static_cast<unsigned char>(c)); }))
            << key;
      }
      // Font elements are left out of both checks, since a Font's name attribute holds its
      // typeface, as the loop above shows.
      if (const auto* name = e.Attribute("name"); name && e.name != "Font") {
        EXPECT_TRUE(names.insert(*name).second) << "name " << *name << " twice";
      }
      if (const auto* font = e.Attribute("font"); font && e.name != "Font") {
        EXPECT_TRUE(fonts.count(*font)) << "font " << *font << " is not defined";
      }
    });
  }
}

// Each case either reads or fails with a message that starts with the expected text, which pins
// down the reader branch that rejects each construct.
TEST(ResourcesSkinLayout, ReadsCommentsAndRejectsWhatTheSubsetRejects) {
  struct Case {
    const char* text;
    const char* error;  // nullptr: reads
  };
  const Case cases[] = {
      {"<?xml version=\"1.0\"?><!-- <Label name=\"x\"/> --><Window a=\"1\"><Control /></Window>", nullptr},
      {"<Window text=\"&lt;&amp;&quot;&apos;&gt; &nbsp;\" />", nullptr},
      {"<Window a='1' />", "Expected attribute value"},
      {"<Window a=\"1 />", "Error while parsing attribute string"},
      {"<Window a />", "Error while parsing attributes"},
      {"<Window><Label></Control></Window>", "Unmatched closing tag"},
      {"<Window><Label>", "Expected end-tag start"},
      {"<Window><Control /><!-- last --></Window>", "Error parsing element name"},
      {"Window />", "Expected start tag"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    SubsetReader reader(c.text);
    const auto root = reader.Read();
    if (c.error == nullptr) {
      EXPECT_TRUE(root) << reader.error();
    } else {
      EXPECT_FALSE(root);
      EXPECT_TRUE(reader.error().starts_with(c.error)) << reader.error();
    }
  }
  // The five entities decode, and the unknown &nbsp; stays literal.
  EXPECT_EQ(*SubsetReader("<Window text=\"&lt;&amp;&quot;&apos;&gt; &nbsp;\" />").Read()->Attribute("text"),
            "<&\"'> &nbsp;");
}

// Every image that an attribute names must be an archive entry, and every PNG in the archive must
// be named by some layout, so both broken references and unused images fail.
TEST(ResourcesSkinLayout, ImagesNamedByTheLayoutsExist) {
  // Disabled states are named but deliberately not drawn.
  const std::set<std::string> absent = {"res/common/minbtn4.png", "res/common/closebtn4.png",
                                        "res/common/closebtnM_4.png"};
  const auto& files = EmbeddedSkin().files;
  std::set<std::string> used;
  for (const char* layout : kLayouts) {
    SCOPED_TRACE(layout);
    Walk(LoadLayout(layout), [&](const Element& e) {
      for (const auto& [key, value] : e.attributes) {
        // A frame sequence gives a printf pattern: res\mainWnd\installBtnAnimate\%.3d.png with
        // sequencecount 25 checks res/mainWnd/installBtnAnimate/000.png through 024.png.
        if (key == "sequencebkimage") {
          const int count = std::stoi(*e.Attribute("sequencecount"));
          for (int i = 0; i < count; ++i) {
            char frame[260];
            std::snprintf(frame, sizeof frame, ImageFile(value).c_str(), i);
            EXPECT_TRUE(files.count(frame)) << frame;
            used.insert(frame);
          }
        } else if (key.ends_with("image")) {
          const std::string file = ImageFile(value);
          // The listed states are neither required in the archive nor counted as used.
          if (absent.count(file)) continue;
          EXPECT_TRUE(files.count(file)) << key << "=\"" << value << "\"";
          used.insert(file);
        }
      }
    });
  }
  // And every image of the archive is used by some layout, except the
  // backgrounds the main window sets per page; a double-density entry is
  // used where its image is.
  const std::set<std::string> setByWindow = {"res/mainWnd/bg2.png", "res/mainWnd/bg3.png", "res/mainWnd/bg4.png"};
  for (const auto& [name, data] : files) {
    std::string image = name;
    if (image.ends_with("@2x.png")) {
      image.replace(image.size() - 7, 7, ".png");
      std::erase(image, '~');
    }
    if (image.ends_with(".png") && !setByWindow.count(image)) {
      EXPECT_TRUE(used.count(image)) << name << " is never used";
    }
  }
}

// One control a window looks up: the layout entry, the control's name attribute and the element
// kind it must be.
struct Bound {
  const char* layout;
  const char* name;
  const char* element;
};

// The controls the windows look up by name, with the class they expect.
const Bound kBound[] = {
    {"mainWnd.xml", "winCtn", "VerticalLayout"},
    {"mainWnd.xml", "titleTabLt", "TabLayout"},
    {"mainWnd.xml", "mainTabLt", "TabLayout"},
    {"mainWnd.xml", "titleGrpCtn", "HorizontalLayout"},
    {"mainWnd.xml", "minbtn", "Button"},
    {"mainWnd.xml", "closebtn", "Button"},
    {"mainWnd.xml", "backBtn", "Button"},
    {"mainWnd.xml", "defaultInstallBtn", "Button"},
    {"mainWnd.xml", "customeBtn", "Button"},
    {"mainWnd.xml", "tipLbl", "Label"},
    {"mainWnd.xml", "treatyCb", "CheckBox"},
    {"mainWnd.xml", "treatyBtn", "CheckBox"},
    {"mainWnd.xml", "installDirEdit", "Edit"},
    {"mainWnd.xml", "chDirBtn", "Button"},
    {"mainWnd.xml", "createDSCb", "CheckBox"},
    {"mainWnd.xml", "createQSCb", "CheckBox"},
    {"mainWnd.xml", "customeInstallBtn", "Button"},
    {"mainWnd.xml", "progressAnLb", "SequenceLabel"},
    {"mainWnd.xml", "progressLb", "Label"},
    {"mainWnd.xml", "installPrg", "Progress"},
    {"mainWnd.xml", "openProduceBtn", "Button"},
    {"MessageBox1Wnd.xml", "captionLbl", "Label"},
    {"MessageBox1Wnd.xml", "textLbl", "Label"},
    {"MessageBox1Wnd.xml", "closebtn", "Button"},
    {"MessageBox2Wnd.xml", "captionLbl", "Label"},
    {"MessageBox2Wnd.xml", "textLbl", "Label"},
    {"MessageBox2Wnd.xml", "closebtn", "Button"},
    {"exitTipWnd.xml", "okBtn", "Button"},
    {"exitTipWnd.xml", "cancelBtn", "Button"},
    {"exitTipWnd.xml", "closebtn", "Button"},
    {"NetworkTipWnd.xml", "okBtn", "Button"},
    {"NetworkTipWnd.xml", "cancelBtn", "Button"},
    {"NetworkTipWnd.xml", "closebtn", "Button"},
    {"InstalledPathTipWnd.xml", "okBtn", "Button"},
    {"InstalledPathTipWnd.xml", "cancelBtn", "Button"},
    {"InstalledPathTipWnd.xml", "closebtn", "Button"},
};

// Each bound name must resolve in its layout to an element of the expected kind; every layout is
// parsed once into the map first.
TEST(ResourcesSkinLayout, BoundControlsExist) {
  std::map<std::string, Element> layouts;
  for (const char* layout : kLayouts) layouts[layout] = LoadLayout(layout);
  for (const Bound& b : kBound) {
    SCOPED_TRACE(std::string(b.layout) + " " + b.name);
    // FindNamed returns the first match; that names are unique is checked by the well-formedness
    // test.
    const Element* e = FindNamed(layouts[b.layout], b.name);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->name, b.element);
  }
  // The main window binds these names but works without them; the layout
  // leaves them out.
  for (const char* name : {"serviceCb", "ableftBtn", "abrightBtn", "finishedLbl", "softNameLbl", "installLogo",
                           "languageCombo", "bTitleLbl1", "bTitleLbl2", "bTitleLbl3"}) {
    EXPECT_EQ(FindNamed(layouts["mainWnd.xml"], name), nullptr) << name;
  }
}

// An attribute value a window relies on, compared as the exact decoded string.
struct Setting {
  const char* layout;
  const char* name;  // "" for the root element
  const char* attribute;
  const char* value;
};

// Attributes the windows' behaviour depends on.
const Setting kSettings[] = {
    {"mainWnd.xml", "", "size", "600,400"},
    {"mainWnd.xml", "", "caption", "0,0,0,35"},
    {"mainWnd.xml", "", "showshadow", "true"},
    {"mainWnd.xml", "", "shadowcolor", "#26003B76"},
    {"mainWnd.xml", "winCtn", "bkimage", "res\\mainWnd\\bg1.png"},
    {"mainWnd.xml", "backBtn", "visible", "false"},
    {"mainWnd.xml", "tipLbl", "visible", "false"},
    {"mainWnd.xml", "treatyCb", "selected", "true"},
    {"mainWnd.xml", "treatyBtn", "selected", "true"},
    {"mainWnd.xml", "createDSCb", "selected", "true"},
    {"mainWnd.xml", "createQSCb", "selected", "true"},
    {"mainWnd.xml", "customeBtn", "text", "自定义安装"},
    {"mainWnd.xml", "progressAnLb", "sequencebkimage", "res\\mainWnd\\installBtnAnimate\\%.3d.png"},
    {"mainWnd.xml", "progressAnLb", "sequencecount", "25"},
    {"mainWnd.xml", "progressAnLb", "sequencespan", "30"},
    {"mainWnd.xml", "progressAnLb", "sequenceround", "false"},
    {"mainWnd.xml", "progressAnLb", "autostart", "true"},
    {"mainWnd.xml", "progressLb", "text", "正在安装中:0%，请稍候..."},
    {"MessageBox1Wnd.xml", "", "size", "360,180"},
    {"MessageBox1Wnd.xml", "captionLbl", "text", "CAPTION"},
    {"MessageBox1Wnd.xml", "textLbl", "text", "TEXT"},
    {"MessageBox1Wnd.xml", "textLbl", "multiline", "true"},
    {"MessageBox2Wnd.xml", "", "size", "360,180"},
    {"MessageBox2Wnd.xml", "captionLbl", "text", "CAPTION"},
    {"MessageBox2Wnd.xml", "textLbl", "text", "TEXT"},
    {"exitTipWnd.xml", "", "size", "360,180"},
    {"exitTipWnd.xml", "okBtn", "text", "是"},
    {"exitTipWnd.xml", "cancelBtn", "text", "否"},
    {"NetworkTipWnd.xml", "", "size", "360,180"},
    {"NetworkTipWnd.xml", "okBtn", "text", "重新安装"},
    {"NetworkTipWnd.xml", "cancelBtn", "text", "稍后再试"},
    {"InstalledPathTipWnd.xml", "", "size", "400,180"},
    {"InstalledPathTipWnd.xml", "", "shadowdarkness", "10"},
    {"InstalledPathTipWnd.xml", "", "shadowcolor", "#FFEDF0F4"},
    {"InstalledPathTipWnd.xml", "okBtn", "text", "安装最新版本"},
    {"InstalledPathTipWnd.xml", "cancelBtn", "text", "打开软件"},
};

TEST(ResourcesSkinLayout, ControlsCarryTheirSettings) {
  std::map<std::string, Element> layouts;
  for (const char* layout : kLayouts) layouts[layout] = LoadLayout(layout);
  for (const Setting& s : kSettings) {
    SCOPED_TRACE(std::string(s.layout) + " " + s.name + " " + s.attribute);
    // An empty name selects the root element itself; any other name selects the first element with
    // that name.
    const Element* e = *s.name ? FindNamed(layouts[s.layout], s.name) : &layouts[s.layout];
    ASSERT_NE(e, nullptr);
    ASSERT_NE(e->Attribute(s.attribute), nullptr);
    EXPECT_EQ(*e->Attribute(s.attribute), s.value);
  }
  // Pages: the title tab holds the back button on its page 1; the main tab has
  // the four pages in order, the animation on page 2.
  const Element* title = FindNamed(layouts["mainWnd.xml"], "titleTabLt");
  // A tab layout's child index is its page index: titleTabLt must have three pages, with backBtn
  // somewhere inside the second.
  ASSERT_EQ(title->children.size(), 3u);
  EXPECT_NE(FindNamed(title->children[1], "backBtn"), nullptr);
  const Element* pages = FindNamed(layouts["mainWnd.xml"], "mainTabLt");
  // mainTabLt must have exactly four pages, and each page must hold its own control, in this
  // order.
  ASSERT_EQ(pages->children.size(), 4u);
  EXPECT_NE(FindNamed(pages->children[0], "defaultInstallBtn"), nullptr);
  EXPECT_NE(FindNamed(pages->children[1], "customeInstallBtn"), nullptr);
  EXPECT_NE(FindNamed(pages->children[2], "progressAnLb"), nullptr);
  EXPECT_NE(FindNamed(pages->children[3], "openProduceBtn"), nullptr);
}

}  // namespace
