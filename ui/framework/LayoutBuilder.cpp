/*
 * Builds control trees from layout markup. Load reads the markup, then Build applies resource
 * elements and the Window element's attributes to the manager. BuildChildren walks the child
 * elements: it creates each control from the built-in table or the callback, builds its children
 * first, places it and then applies its attributes. Include elements load another layout through a
 * fresh builder that inherits the nesting depth, and the stored manager and callback reach every
 * nested element.
 */
#include "ui/framework/LayoutBuilder.h"

#include "app/Log.h"
#include "ui/framework/AttributeValue.h"
#include "ui/framework/Button.h"
#include "ui/framework/CheckBox.h"
#include "ui/framework/Combo.h"
#include "ui/framework/Container.h"
#include "ui/framework/Edit.h"
#include "ui/framework/HorizontalLayout.h"
#include "ui/framework/Label.h"
#include "ui/framework/ListLabelElement.h"
#include "ui/framework/Option.h"
#include "ui/framework/Progress.h"
#include "ui/framework/TabLayout.h"
#include "ui/framework/TextTable.h"
#include "ui/framework/VerticalLayout.h"
#include "ui/framework/WindowManager.h"

namespace SkinUI {
namespace {

// Element and class names match without regard to case, so "label" finds Label.
bool IsNamed(std::wstring_view a, std::wstring_view b) { return EqualsIgnoringCase(a, b); }

template <class T>
std::unique_ptr<CControlUI> Make() {
  return std::make_unique<T>();
}

// Class names the builder creates itself; the callback is asked only for names not found here.
const struct {
  std::wstring_view name;
  std::unique_ptr<CControlUI> (*make)();
} kBuiltins[] = {
    {L"Control", Make<CControlUI>},
    {L"Container", Make<CContainerUI>},
    {L"Label", Make<CLabelUI>},
    {L"Button", Make<CButtonUI>},
    {L"Option", Make<COptionUI>},
    {L"CheckBox", Make<CCheckBoxUI>},
    {L"Edit", Make<CEditUI>},
    {L"Combo", Make<CComboUI>},
    {L"ListLabelElement", Make<CListLabelElementUI>},
    {L"Progress", Make<CProgressUI>},
    {L"VerticalLayout", Make<CVerticalLayoutUI>},
    {L"HorizontalLayout", Make<CHorizontalLayoutUI>},
    {L"TabLayout", Make<CTabLayoutUI>},
};

// These elements are applied by ApplyResources and are not controls.
bool IsResourceElement(std::wstring_view name) {
  return IsNamed(name, L"Image") || IsNamed(name, L"Font") || IsNamed(name, L"Default") ||
         IsNamed(name, L"MultiLanguage");
}

// A missing attribute reads as an empty view.
std::wstring_view Attribute(const CMarkupNode& node, std::wstring_view name) {
  return node.GetAttributeValue(name).value_or(L"");
}

}  // namespace

std::unique_ptr<CControlUI> CLayoutBuilder::CreateBuiltin(std::wstring_view className) {
  for (const auto& builtin : kBuiltins)
    if (IsNamed(builtin.name, className)) return builtin.make();
  return nullptr;
}

bool CLayoutBuilder::Load(std::wstring_view layout, CWindowManager* manager, CMarkupReader& reader) {
  // Without a manager, the process-wide resources supply the layout.
  const CSkinResources& resources = manager ? manager->GetResources() : CSkinResources::Process();
  if (reader.Load(resources, layout, LayoutEncoding::Utf8)) return true;
  error_ = reader.GetError();
  LogRecord(L"layout %s: %s at \"%s\"\r\n", std::wstring(layout), error_.message, error_.location);
  return false;
}

std::unique_ptr<CControlUI> CLayoutBuilder::Create(std::wstring_view layout, IDialogBuilderCallback* callback,
                                                   CWindowManager* manager) {
  error_ = {};
  CMarkupReader reader;
  if (!Load(layout, manager, reader)) return nullptr;
  callback_ = callback;
  manager_ = manager;
  return Build(reader, nullptr, nullptr);
}

std::unique_ptr<CControlUI> CLayoutBuilder::CreateFromText(std::wstring_view text, IDialogBuilderCallback* callback,
                                                           CWindowManager* manager) {
  error_ = {};
  CMarkupReader reader;
  // Markup given as text is parsed directly, with no resource lookup and no log record on failure.
  if (!reader.Load(text)) {
    error_ = reader.GetError();
    return nullptr;
  }
  callback_ = callback;
  manager_ = manager;
  return Build(reader, nullptr, nullptr);
}

CControlUI* CLayoutBuilder::CreateInto(std::wstring_view layout, IDialogBuilderCallback* callback,
                                       CWindowManager* manager, CContainerUI& parent) {
  CMarkupReader reader;
  if (!Load(layout, manager, reader)) return nullptr;
  callback_ = callback;
  manager_ = manager;
  CControlUI* first = nullptr;
  Build(reader, &parent, &first);
  return first;
}

std::unique_ptr<CControlUI> CLayoutBuilder::Build(const CMarkupReader& reader, CContainerUI* parent,
                                                  CControlUI** first) {
  const CMarkupNode root = reader.GetRoot();
  if (manager_) {
    ApplyResources(root);
    // Only a root named Window hands its attributes to the manager; any other root just holds
    // controls.
    if (IsNamed(root.GetName(), L"Window")) {
      for (int i = 0; i < root.GetAttributeCount(); ++i)
        manager_->SetWindowAttribute(root.GetAttributeName(i), root.GetAttributeValue(i));
    }
  }
  std::unique_ptr<CControlUI> built = BuildChildren(root, parent, first);
  // Building into a parent returns no tree, so this error is set only for standalone builds and
  // only when no reader error is already recorded.
  if (!built && parent == nullptr && error_.message.empty()) error_.message = L"Layout has no control";
  return built;
}

void CLayoutBuilder::ApplyResources(CMarkupNode root) {
  for (CMarkupNode node = root.GetChild(); node.IsValid(); node = node.GetSibling()) {
    const std::wstring_view name = node.GetName();
    if (IsNamed(name, L"Image")) {
      const std::wstring_view image = Attribute(node, L"name");
      if (!image.empty()) manager_->AddImage(image, Attribute(node, L"restype"), ParseColor(Attribute(node, L"mask")));
    } else if (IsNamed(name, L"Font")) {
      const auto id = node.GetAttributeValue(L"id");
      const std::wstring_view face = Attribute(node, L"name");
      // A font needs an id of zero or more and a face name; otherwise the element is skipped.
      if (!id || ParseInt(*id) < 0 || face.empty()) continue;
      manager_->AddFont(ParseInt(*id), std::wstring(face), ParseInt(Attribute(node, L"size")),
                        ParseBool(Attribute(node, L"bold")), ParseBool(Attribute(node, L"underline")),
                        ParseBool(Attribute(node, L"italic")), ParseBool(Attribute(node, L"default")));
    } else if (IsNamed(name, L"Default")) {
      const std::wstring_view className = Attribute(node, L"name");
      if (!className.empty()) manager_->AddDefaultAttributeList(className, Attribute(node, L"value"));
    } else if (IsNamed(name, L"MultiLanguage")) {
      const auto id = node.GetAttributeValue(L"id");
      // Numbered texts go to the process-wide table, not to this window's manager.
      if (id) CTextTable::Process().Set(ParseInt(*id), std::wstring(Attribute(node, L"value")));
    }
  }
}

std::unique_ptr<CControlUI> CLayoutBuilder::BuildChildren(CMarkupNode node, CControlUI* parent, CControlUI** first) {
  std::unique_ptr<CControlUI> topLevel;
  CContainerUI* container = parent ? parent->AsContainer() : nullptr;
  // Records the first control placed, whether it is a direct child or comes from an included
  // layout.
  const auto keep = [&](CControlUI* control) {
    if (first && *first == nullptr) *first = control;
  };
  for (CMarkupNode child = node.GetChild(); child.IsValid(); child = child.GetSibling()) {
    const std::wstring_view className = child.GetName();
    if (IsResourceElement(className)) continue;
    if (IsNamed(className, L"Include")) {
      const std::wstring_view source = Attribute(child, L"source");
      const auto countText = child.GetAttributeValue(L"count");
      // A missing count means one copy, a larger count is capped at kMaxIncludeCount, and zero or
      // a negative count includes nothing.
      const int count = std::min(countText ? ParseInt(*countText) : 1, kMaxIncludeCount);
      if (source.empty() || depth_ >= kMaxIncludeDepth) {
        if (depth_ >= kMaxIncludeDepth) LogRecord(L"layout include of %s nested too deeply\r\n", std::wstring(source));
        continue;
      }
      ++depth_;
      for (int i = 0; i < count; ++i) {
        CLayoutBuilder inner;
        // The inner builder starts at the outer depth, so includes nested through several files
        // all count against kMaxIncludeDepth.
        inner.depth_ = depth_;
        if (container) {
          keep(inner.CreateInto(source, callback_, manager_, *container));
        } else if (!topLevel && parent == nullptr) {
          topLevel = inner.Create(source, callback_, manager_);
          keep(topLevel.get());
        }
      }
      --depth_;
      continue;
    }

    std::unique_ptr<CControlUI> control = CreateBuiltin(className);
    if (!control && callback_) control = callback_->CreateControl(className);
    if (!control) continue;  // unknown element: skipped with its subtree

    // Children are built first, so the subtree is complete before the control is added and its
    // attributes are set.
    if (child.HasChildren()) BuildChildren(child, control.get(), nullptr);

    CControlUI* placed = control.get();
    if (container) {
      placed = container->Add(std::move(control));
      // The container may refuse the child, which is then skipped without attributes.
      if (placed == nullptr) continue;
    } else if (parent != nullptr) {
      continue;  // not a container: the child is refused
    }
    ApplyAttributes(*placed, child);
    keep(placed);
    // Only the first top-level control becomes the result; later siblings are not kept.
    if (!container && parent == nullptr && !topLevel) topLevel = std::move(control);
  }
  return topLevel;
}

void CLayoutBuilder::ApplyAttributes(CControlUI& control, CMarkupNode node) {
  CControlUI* parent = control.GetParent();
  // The manager is attached only while attributes are applied, so setters can reach its fonts and
  // defaults, and is then detached again.
  control.SetManager(manager_, parent, false);
  if (manager_) {
    // Class defaults go first so that the element's own attributes override them: a Label default
    // textcolor is replaced by a textcolor set on the element.
    if (const std::wstring* defaults = manager_->GetDefaultAttributeList(control.GetClass()))
      control.ApplyAttributeList(*defaults);
  }
  for (int i = 0; i < node.GetAttributeCount(); ++i)
    control.SetAttribute(node.GetAttributeName(i), node.GetAttributeValue(i));
  control.SetManager(nullptr, parent, false);
}

}  // namespace SkinUI
