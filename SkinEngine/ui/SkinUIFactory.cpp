/*
 * Turns the elements of a skin document into widgets, layout cells, fonts and links to model
 * objects, in two passes over the same file. The pre-pass only declares the names that elements
 * refer to. The build pass then runs each element's builder under parents, font and text colour
 * kept on stacks, and the closing tag pops what the opening tag pushed. Links and native window
 * creation are queued while building and carried out when the root element closes: links first,
 * then windows in queue order. The element table is shared by all handlers of the process, whereas
 * the stacks, the state and the open list belong to one handler.
 */
#include "SkinEngine/ui/SkinUIFactory.h"
#include "SkinEngine/ui/UICollections.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <filesystem>
#include <initializer_list>
#include <system_error>

#include "SkinEngine/AttributeReaders.h"
#include "SkinEngine/ConnectCommands.h"
#include "SkinEngine/TemplateParser.h"
#include "SkinEngine/SkinWindowProperties.h"
#include "SkinEngine/ui/ElementSupport.h"
#include "core/NamedAttributes.h"
#include "graphics/Drawers.h"
#include "graphics/ImageDrawers.h"
#include "graphics/SurfaceText.h"
#include "gui/LightWidgets.h"
#include "gui/WidgetLayoutCells.h"
#include "core/NumberText.h"
#include "gui/Interfaces.h"
#include "gui/LightWidget.h"
#include "gui/layout/GroupLayout.h"
#include "gui/layout/TableLayout.h"
#include "platform/graphics/Gdi.h"

namespace Orrin::SkinEngine {

using Core::IMessageLog;

namespace {

// What the pre-pass declares of an element.
enum class EDeclare {
  // Each value picks a group of attributes in OnPreElement, not one kind of object: ZoomPadIds,
  // for example, makes it read six attributes.
  None, StringId, ParamId, XYZParamIds, ZoomPadIds, ParamInfoId, XYZParamInfoIds, CurveId, XYCurveIds,
  SurfaceId, ActionId, PersistentViewpoint
};

// One row of the element table: declare steers the pre-pass, close decides what the end tag pops,
// and builder makes the objects. The open commands keep the name as a bare pointer, so it must
// outlive the parser's handlers; string literals do.
struct SSkinElement {
  const char* name;
  EDeclare declare;
  ESkinElementClose close;
  FSkinElementBuilder builder;
};

using C = ESkinElementClose;
using D = EDeclare;

// Built on first use; the builders are set by SetSkinElementBuilder.
std::array<SSkinElement, 46>& GetElementTable() {
  // The array size must match the rows. A size larger than the list would leave rows with a null
  // name, which the strcmp loops over this table would read. Being a local static, the table is
  // also ready for a builder set during another file's static initialisation.
  static std::array<SSkinElement, 46> table{{
      {"LOAD_FONT", D::None, C::None, nullptr},
      {"COLUMN", D::None, C::Layout, nullptr},
      {"ROW", D::None, C::Layout, nullptr},
      {"CELL", D::None, C::Layout, nullptr},
      {"LAYER_STACK", D::None, C::Layout, nullptr},
      {"TABLE", D::None, C::Table, nullptr},
      {"TABLE_ROW", D::None, C::TableRow, nullptr},
      {"IMAGE_GROUP_BOX", D::None, C::Widget, nullptr},
      {"TEXT", D::StringId, C::Widget, nullptr},
      {"TEXT_FIELD", D::StringId, C::Widget, nullptr},
      {"TEXT_EDIT_BOX", D::StringId, C::Widget, nullptr},
      {"IMAGE", D::None, C::Widget, nullptr},
      {"IMAGE_PARAM_BUTTON", D::ParamId, C::Widget, nullptr},
      {"IMAGE_PARAM_TOGGLE_SWITCH", D::ParamId, C::Widget, nullptr},
      {"INVISIBLE_PARAM_TOGGLE_SWITCH", D::ParamId, C::Widget, nullptr},
      {"IMAGE_PARAM_SLIDER", D::ParamId, C::Widget, nullptr},
      {"IMAGE_PARAM_METER", D::ParamId, C::Widget, nullptr},
      {"IMAGE_PARAM_LINEAR_METER", D::ParamId, C::Widget, nullptr},
      {"IMAGE_PARAM_KNOB", D::ParamId, C::Widget, nullptr},
      {"IMAGE_PARAM_MENU_BUTTON", D::ParamId, C::Widget, nullptr},
      {"INVISIBLE_PARAM_MENU_BUTTON", D::ParamId, C::Widget, nullptr},
      {"XYZ_PARAM_SCRATCH_PAD", D::XYZParamIds, C::Widget, nullptr},
      {"XYZ_IMAGE_PARAM_JOYSTICK", D::XYZParamIds, C::Widget, nullptr},
      {"XY_PARAM_PAD", D::XYZParamIds, C::Widget, nullptr},
      {"XY_ZOOM_SELECT_PAD", D::ZoomPadIds, C::Widget, nullptr},
      {"PARAM_TEXT", D::ParamId, C::Widget, nullptr},
      {"PARAM_TEXT_EDIT_BOX", D::ParamId, C::Widget, nullptr},
      {"INVISIBLE_PARAM_BUTTON", D::ParamId, C::Widget, nullptr},
      {"PARAM_TEXT_CONTROL", D::ParamId, C::Widget, nullptr},
      {"PARAM_TOOLTIP", D::ParamId, C::Tooltip, nullptr},
      {"TOOLTIP", D::StringId, C::Tooltip, nullptr},
      {"RULER", D::ParamInfoId, C::Widget, nullptr},
      {"COLOR_SCALE", D::ParamInfoId, C::Widget, nullptr},
      {"GRID", D::XYZParamInfoIds, C::Widget, nullptr},
      {"CURVE_GRAPH", D::CurveId, C::Widget, nullptr},
      {"XY_CURVES_GRAPH", D::XYCurveIds, C::Widget, nullptr},
      {"CURVE_GRID", D::CurveId, C::Widget, nullptr},
      {"CURVE_XSCALE", D::CurveId, C::Widget, nullptr},
      {"CURVE_YSCALE", D::CurveId, C::Widget, nullptr},
      {"SURFACE_COLORMAP_2DPLOT", D::SurfaceId, C::Widget, nullptr},
      {"IMAGE_ACTION_BUTTON", D::ActionId, C::Widget, nullptr},
      {"INVISIBLE_ACTION_BUTTON", D::ActionId, C::Widget, nullptr},
      {"VIEW_3D", D::PersistentViewpoint, C::View3D, nullptr},
      {"XY_CURVES_3D", D::XYCurveIds, C::Object3D, nullptr},
      {"COLOR_SURFACE_3D", D::SurfaceId, C::Object3D, nullptr},
      {"GRID_3D", D::XYZParamInfoIds, C::Object3D, nullptr},
  }};
  return table;
}

// Exact, case-sensitive search from the top of the table. A null or unknown name gives null; a
// pointer that is found stays valid for the life of the process.
const SSkinElement* FindElement(const char* name) {
  for (const SSkinElement& element : GetElementTable())
    if (name && std::strcmp(element.name, name) == 0)
      return &element;
  return nullptr;
}

// Lets a null string be used where text is assigned, as an empty one.
const char* Text(const char* text) { return text ? text : ""; }

// Whether the elements of the close family add a level to the tree of
// widgets, cells and 3D objects (the others build nothing that nests).
bool AddsTreeLevel(ESkinElementClose close) {
  // Tooltips, table rows and elements without an end tag handler are left out. OnElement and
  // OnElementEnd both ask this function, so the depth goes up and down for the same families.
  return close == C::Widget || close == C::View3D || close == C::Object3D || close == C::Layout || close == C::Table;
}

// The open and close handlers the parser calls for one element.
class COpenCommand : public Core::TIArgReturnCommand<bool, const IConstNamedAttributes&> {
public:
  using FOpen = bool (CSkinUIElementsHandler::*)(const char*, const IConstNamedAttributes&);
  // Holds the handler by reference and the name by pointer, so the command must not be executed
  // once the handler is gone.
  COpenCommand(CSkinUIElementsHandler& handler, FOpen open, const char* name)
      : m_handler(handler), m_open(open), m_name(name) {}
  bool Execute(const IConstNamedAttributes& attributes) override { return (m_handler.*m_open)(m_name, attributes); }

private:
  CSkinUIElementsHandler& m_handler;
  FOpen m_open;
  const char* m_name;
};

// Carries only the close family, not the element's name: all elements of a family are closed in
// the same way.
class CCloseCommand : public Core::TIReturnCommand<bool> {
public:
  using FClose = bool (CSkinUIElementsHandler::*)(ESkinElementClose);
  CCloseCommand(CSkinUIElementsHandler& handler, FClose close, ESkinElementClose family)
      : m_handler(handler), m_close(close), m_family(family) {}
  bool Execute() override { return (m_handler.*m_close)(m_family); }

private:
  CSkinUIElementsHandler& m_handler;
  FClose m_close;
  ESkinElementClose m_family;
};

// Creates a native widget's window in its parent, then places it above the
// widget closed before it at the same level.
template <class Parent>
class TOpenWidgetCommand : public Core::ICommand {
public:
  TOpenWidgetCommand(GUI::IChildCreate& widget, Parent& parent, GUI::IWidget* previous)
      : m_widget(widget), m_parent(parent), m_previous(previous) {}
  void Execute() override {
    // A window that could not be created is left out of the stacking order, and the other queued
    // commands still run.
    if (!m_widget.Create(m_parent))
      return;
    // A widget that can be created as a child need not be an IWidget; without that interface it
    // simply keeps the position it was created in.
    if (m_previous)
      if (auto* widget = dynamic_cast<GUI::IWidget*>(&m_widget))
        widget->PlaceAbove(*m_previous);
  }

private:
  GUI::IChildCreate& m_widget;
  Parent& m_parent;
  // The sibling as it stood when the command was queued. The handler's own previous widget has
  // moved on by the time the command runs.
  GUI::IWidget* m_previous;
};

// The same for windows such as tooltips, which are created in a parent but not stacked against a
// sibling.
template <class Parent>
class TOpenWindowCommand : public Core::ICommand {
public:
  TOpenWindowCommand(GUI::IChildCreate& window, Parent& parent) : m_window(window), m_parent(parent) {}
  void Execute() override { m_window.Create(m_parent); }

private:
  GUI::IChildCreate& m_window;
  Parent& m_parent;
};

// Puts a target back on a placeholder object.
template <class Capture>
class TReconnectCommand : public Core::ICommand {
public:
  TReconnectCommand(Core::TIConnect<Capture>& target, Capture& placeholder)
      : m_target(target), m_placeholder(placeholder) {}
  // Runs while the skin disconnects. Unload does that before it clears the model and deletes the
  // widgets, so both references must still be good at this point.
  void Execute() override { m_target.Connect(m_placeholder); }

private:
  Core::TIConnect<Capture>& m_target;
  Capture& m_placeholder;
};

} // namespace

// Sets the builder for every handler in the process, replacing an earlier one. A null builder puts
// the element back to being skipped, and a null or unknown element name gives false.
bool SetSkinElementBuilder(const char* element, FSkinElementBuilder builder) {
  for (SSkinElement& entry : GetElementTable())
    if (element && std::strcmp(entry.name, element) == 0) {
      entry.builder = builder;
      return true;
    }
  return false;
}

// Names come in table order and point at the table's literals, so the caller need not copy or free
// them.
std::vector<const char*> GetSkinElementNames() {
  std::vector<const char*> names;
  for (const SSkinElement& entry : GetElementTable())
    names.push_back(entry.name);
  return names;
}

// -- The element handler --

CSkinUIElementsHandler::CSkinUIElementsHandler(ISkinUI& skinUI, CSkinParser* parser, IMessageLog* log,
                                               GUI::CResourcesManager* resources, ISkinUI* parentSkinUI)
    : m_parser(parser), m_pendingOpen(std::make_shared<CPendingOpenList>(CPendingOpenList{this})), m_log(log),
      m_resources(resources), m_skinUI(skinUI), m_parentSkinUI(parentSkinUI),
      m_modelFactory(log, parser, &skinUI.GetSkinModel(), parentSkinUI ? &parentSkinUI->GetSkinModel() : nullptr) {
  // Needs m_pendingOpen to exist already, because renewing the list writes through the old one;
  // the initialiser list creates it for that reason. Reset also gives the handler its own set of
  // open reports.
  Reset();
  RegisterHandlers();
}

CSkinUIElementsHandler::~CSkinUIElementsHandler() { Dismantle(); }

// Takes the handler apart without building anything, and can be called repeatedly: the factory's
// destructor, this class's destructor and Reset all go through it. After it, the handler needs
// Reset before its pending list can be used by items again.
void CSkinUIElementsHandler::Dismantle() noexcept {
  m_openDepth = 0;
  // Commands still queued are deleted without being executed, so their windows are not created.
  m_openList.clear();
  // Items built from a list of this handler find it gone.
  if (m_openListTarget == this && m_pendingOpen)
    m_pendingOpen->list = nullptr;
  // The cell, table, 3D object and widget stacks hold plain pointers; clearing them deletes none
  // of the objects, which belong to the skin data or their parents.
  m_cellStack.clear();
  m_tableStack.clear();
  m_objects3DStack.clear();
  m_widgetStack.clear();
  m_textColorStack.clear();
  m_fontStack.clear();
  m_modelFactory.Reset();
}

void CSkinUIElementsHandler::Log(int level, const char* text) const {
  if (m_log)
    m_log->Log(level, text, 0);
}

// Without a parser this does nothing, as does RegisterHandlers, so a handler can be built and
// filled by direct calls.
void CSkinUIElementsHandler::RegisterPrePassHandlers() {
  if (!m_parser)
    return;
  m_modelFactory.RegisterPrePassHandlers();
  // The pre-pass pushes nothing, so end handlers are removed as well: one left from a build pass
  // would pop levels that were never pushed.
  for (const SSkinElement& element : GetElementTable()) {
    m_parser->RegisterStartHandler(
        element.name, std::make_unique<COpenCommand>(*this, &CSkinUIElementsHandler::OnPreElement, element.name));
    m_parser->UnregisterEndHandler(element.name);
  }
}

void CSkinUIElementsHandler::RegisterHandlers() {
  if (!m_parser)
    return;
  m_modelFactory.RegisterHandlers();
  // Elements of the None family have nothing to pop and get no end handler. Tooltips do get one,
  // but OnElementEnd changes nothing for them.
  for (const SSkinElement& element : GetElementTable()) {
    m_parser->RegisterStartHandler(
        element.name, std::make_unique<COpenCommand>(*this, &CSkinUIElementsHandler::OnElement, element.name));
    if (element.close == C::None)
      m_parser->UnregisterEndHandler(element.name);
    else
      m_parser->RegisterEndHandler(
          element.name, std::make_unique<CCloseCommand>(*this, &CSkinUIElementsHandler::OnElementEnd, element.close));
  }
  // Collections of the document build skin items (which hold model objects
  // as well).
  RegisterStartElementHandler(*m_parser, "COLLECTION", this, &CSkinUIElementsHandler::OnCollection);
  RegisterStartElementHandler(*m_parser, "FOREACH", this, &CSkinUIElementsHandler::OnForEach);
  RegisterEndElementHandler(*m_parser, "COLLECTION", this, &CSkinUIElementsHandler::OnCollectionEnd);
  RegisterEndElementHandler(*m_parser, "FOREACH", this, &CSkinUIElementsHandler::OnForEachEnd);
}

// Hands the model factory a function that turns the recorded body into an item factory. Its items
// are built later, so all they need to know about this place in the document is packed into a
// state here.
bool CSkinUIElementsHandler::CloseCollection(bool forEach) {
  return m_modelFactory.CloseCollection(
      forEach, [this](std::unique_ptr<IParsedTemplate> body, CSkinCollectionBase& collection) {
        // An empty body builds nothing: no item factory.
        const auto* recorded = dynamic_cast<const CTemplateNode*>(body.get());
        // Only a body recorded as a CTemplateNode with no children counts as empty; a body of
        // another type goes on to get a factory.
        if (recorded && recorded->GetChildrenCount() == 0)
          return std::unique_ptr<ISkinCollectionItemFactory>();
        // Taken at the collection's end tag, so items land under the parents, with the font,
        // colour and insert positions, in force right there.
        CHandlerState state;
        CaptureState(state);
        // Bounded with the model's collections (the enclosing skin's, for an
        // item).
        m_modelFactory.GetContext();
        // For a collection inside an item, the factory gets the enclosing skin's data and not the
        // item's own.
        auto factory = std::make_unique<CSkinUICollectionItemFactory>(
            m_parentSkinUI ? *m_parentSkinUI : m_skinUI, std::move(body), m_resources, state,
            m_parser->GetPublicState(), m_modelFactory.GetItemsContext(), collection.GetId());
        // The factory shares the pending list object, not its content. Items made before
        // BuildWidgets ends find this handler's list in it and queue their windows there; later
        // items find null and open their own.
        factory->SetPendingOpenList(m_pendingOpen);
        return std::unique_ptr<ISkinCollectionItemFactory>(std::move(factory));
      });
}

// Reads attributes only; no widget is made and no stack is touched. An element that is not in the
// table is accepted and ignored.
bool CSkinUIElementsHandler::OnPreElement(const char* name, const IConstNamedAttributes& attributes) {
  const SSkinElement* element = FindElement(name);
  if (!element)
    return true;
  const auto declare = [&](const char* attribute) { m_modelFactory.DeclareName(attributes.GetValue(attribute)); };
  // Joins each prefix to the suffix and declares the value of the resulting attribute: "x_" with
  // "param_id" reads x_param_id.
  const auto declareEach = [&](std::initializer_list<const char*> prefixes, const char* suffix) {
    for (const char* prefix : prefixes) {
      Core::CCharString name(prefix);
      name.Append(suffix);
      declare(name.GetString());
    }
  };
  switch (element->declare) {
  case D::None:
    break;
  case D::StringId:
    declare("string_id");
    break;
  case D::ParamId:
    declare("param_id");
    break;
  // XY_PARAM_PAD comes through here too, so its z_param_id is looked up like that of the
  // three-axis pads.
  case D::XYZParamIds:
    declareEach({"x_", "y_", "z_"}, "param_id");
    break;
  case D::ZoomPadIds:
    declareEach({"x_", "y_"}, "param_id");
    for (const char* attribute : {"x_zoom_param_id", "y_zoom_param_id", "x_offset_param_id", "y_offset_param_id"})
      declare(attribute);
    break;
  case D::ParamInfoId:
    declare("param_info_id");
    break;
  case D::XYZParamInfoIds:
    declareEach({"x_", "y_", "z_"}, "param_info_id");
    break;
  case D::CurveId:
    declare("curve_id");
    break;
  case D::XYCurveIds:
    declareEach({"x_", "y_"}, "curve_id");
    break;
  case D::SurfaceId:
    declare("surface_id");
    break;
  // Both spellings are declared, since ConnectAction accepts either of them.
  case D::ActionId:
    declare("action_id");
    declare("action");
    break;
  // Needs a non-empty id and exactly "true". The id "cam" then declares six names, from
  // cam.transform.tx to cam.transform.rz, one for each translation and rotation axis.
  case D::PersistentViewpoint: {
    const char* id = attributes.GetValue("id");
    const char* persistent = attributes.GetValue("persistent_viewpoint");
    if (!id || !*id || !persistent || std::strcmp(persistent, "true") != 0)
      break;
    for (const char* suffix : {".transform.tx", ".transform.ty", ".transform.tz", ".transform.rx", ".transform.ry",
                               ".transform.rz"}) {
      Core::CCharString name(id);
      name.Append(suffix);
      m_modelFactory.DeclareName(name.GetString());
    }
    break;
  }
  }
  return true;
}

// The checks run from the cheapest refusal on: nesting depth, then the object budget, then the
// builder. Returning false reports failure to the parser, while an unknown element is passed over
// with true.
bool CSkinUIElementsHandler::OnElement(const char* name, const IConstNamedAttributes& attributes) {
  const SSkinElement* element = FindElement(name);
  if (!element)
    return true;
  if (AddsTreeLevel(element->close)) {
    // The element's end takes the level back.
    ++m_openDepth;
    // The element being opened is already counted, so a depth equal to kMaxTreeDepth is still
    // accepted and the next level is refused.
    if (GetTreeDepth() > kMaxTreeDepth) {
      Core::CCharString reason;
      reason.Format("widgets, layout cells and 3D objects nest more than %d deep", kMaxTreeDepth);
      if (m_parser)
        m_parser->StopParse(element->name, reason.GetString());
      else
        Log(IMessageLog::kError, reason.GetString());
      return false;
    }
  }
  // Every element makes a widget, a cell or a font.
  if (m_parser && !m_parser->SpendObjects(1, element->name))
    return false;
  // A builder takes over the whole opening, including the pushes. It must push exactly what
  // OnElementEnd pops for the element's close family, or every parent after it is off by a level.
  // It also takes precedence over the built-in LOAD_FONT handling.
  if (element->builder)
    return element->builder(*this, attributes);
  if (std::strcmp(name, "LOAD_FONT") == 0)
    return OnLoadFont(attributes);
  // No builder: the element is skipped, but its close family still pops, so
  // push what it pops (its children land in the current parents).
  Core::CCharString message(name);
  message.Append(": element not supported by this engine (skipped).");
  Log(IMessageLog::kWarning, message.GetString());
  // Each case mirrors the same case in OnElementEnd. A skipped VIEW_3D pushes font, colour, cell,
  // widget pair and 3D object, all repeating the current parents, and its end tag takes these five
  // off again.
  switch (element->close) {
  case C::Widget:
  case C::View3D:
    // The font and colour of a skipped element still apply to its children.
    PushTextAttributes(attributes);
    PushCell(GetParentCell());
    PushWidgetPair(GetParentWidget(), GetParentLightWidget());
    if (element->close == C::View3D)
      Push3DObject(GetParent3DObject());
    break;
  case C::Object3D:
    Push3DObject(GetParent3DObject());
    break;
  case C::Layout:
    PushTextAttributes(attributes);
    PushCell(GetParentCell());
    break;
  case C::Table:
    PushTextAttributes(attributes);
    PushCell(GetParentCell());
    PushTable(GetParentTable());
    break;
  // A row pushes text attributes but no cell, and its end tag therefore must not pop one.
  case C::TableRow:
    PushTextAttributes(attributes);
    break;
  case C::None:
  case C::Tooltip:
    break;
  }
  return true;
}

// Pops by family alone, whether the element was built or skipped. What an element pushed is taken
// off here and nowhere else, so a new family needs a case both here and in OnElement.
bool CSkinUIElementsHandler::OnElementEnd(ESkinElementClose close) {
  // SetState puts the depth back to zero even with elements open, so the count is kept from going
  // negative.
  if (AddsTreeLevel(close) && m_openDepth > 0)
    --m_openDepth;
  switch (close) {
  // PopWidget also records the closed widget as the previous sibling for whatever follows at this
  // level.
  case C::Widget:
    PopWidget();
    PopElement();
    break;
  case C::View3D:
    Pop3DObject();
    PopWidget();
    PopElement();
    break;
  case C::Object3D:
    Pop3DObject();
    break;
  case C::Layout:
    PopElement();
    break;
  case C::Table:
    if (!m_tableStack.empty())
      m_tableStack.pop_back();
    PopElement();
    break;
  // Does not use PopElement, which would also remove a cell, and that cell would belong to an
  // enclosing element.
  case C::TableRow:
    if (!m_fontStack.empty())
      m_fontStack.pop_back();
    if (!m_textColorStack.empty())
      m_textColorStack.pop_back();
    break;
  case C::None:
  case C::Tooltip:
    break;
  }
  return true;
}

// -- Private fonts --

namespace {
// Font files larger than this are not installed.
constexpr std::uintmax_t kMaxFontFileSize = 64u << 20;
} // namespace

// Any failure is logged and returned as false. Nothing is recorded with the skin data unless the
// platform really added a font.
bool CSkinUIElementsHandler::OnLoadFont(const IConstNamedAttributes& attributes) {
  const std::unique_ptr<char[]> path =
      m_parser ? m_parser->ResolveFileAttribute(attributes, "file") : std::unique_ptr<char[]>();
  // Without a parser no path can be resolved, so that case ends here with the same message.
  if (!path || !attributes.GetValue("file")) {
    Log(IMessageLog::kError, "Cannot load font. \"file\" attribute missing.");
    return false;
  }
  // Only a regular file of a sane size is handed to the font loader. The
  // install is counted per path by the platform: every install here is
  // matched by one removal when the skin data is unloaded, so skins that
  // share a font file never remove each other's.
  std::error_code error;
  const std::filesystem::path file(path.get());
  // The error_code overloads report a failed file query through the variable instead of throwing
  // out of the parser's callback.
  const bool regular = std::filesystem::is_regular_file(file, error) && !error;
  const std::uintmax_t size = regular ? std::filesystem::file_size(file, error) : 0;
  int added = 0;
  // A file of exactly 64 MiB (67,108,864 bytes) still passes and one byte more does not. An empty
  // file also passes this test and is left for the platform to judge.
  if (regular && !error && size <= kMaxFontFileSize) {
    // Only a positive count is recorded with AddFontFile, which keeps the number of removals at
    // unload equal to the number of installs.
    added = Platform::AddFontResourceEx(path.get(), Platform::kFrPrivate, nullptr);
    if (added > 0)
      m_skinUI.AddFontFile(path.get());
  }
  if (added <= 0) {
    Core::CCharString message("Could not load font ");
    message.Append(path.get());
    // A font refused for what drawing it may cost: the skin's text falls
    // back to other fonts.
    char why[256];
    // Without a stored reason the message ends after the path.
    if (Platform::GetFontResourceRefusal(path.get(), why, int(sizeof why)) > 0) {
      message.Append(": ");
      message.Append(why);
      message.Append("; its text is drawn in other fonts");
    }
    Log(IMessageLog::kError, message.GetString());
    return false;
  }
  return true;
}

// -- State --

void CSkinUIElementsHandler::SetState(const CHandlerState& state) {
  // The state is only the fallback beneath the stacks: while a stack has entries, its top hides
  // the state's value. Setting a state in the middle of a build therefore shows once those levels
  // are popped.
  m_state = state;
  m_openDepth = 0;
  // Moves the shared cell's insertion point back to where it was captured, so new children go in
  // there and not wherever the last build left off.
  if (m_state.parentCell)
    m_state.parentCell->SetInsertPosition(m_state.parentCellInsertAfter);
  if (m_state.parentTable)
    m_state.parentTable->SetCurrentRow(m_state.parentTableInsertAfter);
  // Restores the siblings too, so the first widget built from this state is stacked relative to
  // the one that came before it.
  m_previousWidget = m_state.previousWidget;
  m_previousLightWidget = m_state.previousLightWidget;
}

// Gives back the state that was set, with its siblings and insert positions brought up to date, so
// a following build can carry on from there. Unlike CaptureState it ignores the parents on the
// stacks.
void CSkinUIElementsHandler::GetState(CHandlerState& out) const {
  out = m_state;
  out.previousWidget = m_previousWidget;
  out.previousLightWidget = m_previousLightWidget;
  if (out.parentCell)
    out.parentCellInsertAfter = out.parentCell->GetInsertPosition();
  if (out.parentTable)
    out.parentTableInsertAfter = out.parentTable->GetCurrentRow();
}

void CSkinUIElementsHandler::CaptureState(CHandlerState& out) const {
  // Starts from an empty state so that no value from an earlier use of the object survives. What
  // follows flattens the stacks: the receiver sees the current tops as its outermost parents.
  out = CHandlerState();
  out.parentCell = GetParentCell();
  out.parentTable = GetParentTable();
  out.parentWidget = GetParentWidget();
  out.parentLightWidget = GetParentLightWidget();
  out.parent3DObject = GetParent3DObject();
  out.previousWidget = m_previousWidget;
  out.previousLightWidget = m_previousLightWidget;
  out.textColor = GetCurrentTextColor();
  out.font = GetCurrentFont();
  out.lightMode = m_state.lightMode;
  // The depth is passed on with the state, so a collection does not hide how deep its items
  // already sit.
  out.depth = GetTreeDepth();
  if (out.parentCell)
    out.parentCellInsertAfter = out.parentCell->GetInsertPosition();
  if (out.parentTable)
    out.parentTableInsertAfter = out.parentTable->GetCurrentRow();
}

// The innermost open cell, or the state's cell once the stack is empty. That fallback is how the
// top-level elements of a collection item reach the enclosing skin's parents; the other getters
// follow the same pattern.
Layout::IGroupLayoutCell* CSkinUIElementsHandler::GetParentCell() const {
  return m_cellStack.empty() ? m_state.parentCell : m_cellStack.back();
}
Layout::CTableLayoutCell* CSkinUIElementsHandler::GetParentTable() const {
  return m_tableStack.empty() ? m_state.parentTable : m_tableStack.back();
}
void* CSkinUIElementsHandler::GetParent3DObject() const {
  return m_objects3DStack.empty() ? m_state.parent3DObject : m_objects3DStack.back();
}
// A pair pushed with a null side answers null for that side; there is no search further out for a
// non-null one.
GUI::IWidget* CSkinUIElementsHandler::GetParentWidget() const {
  return m_widgetStack.empty() ? m_state.parentWidget : m_widgetStack.back().first;
}
GUI::ILightWidget* CSkinUIElementsHandler::GetParentLightWidget() const {
  return m_widgetStack.empty() ? m_state.parentLightWidget : m_widgetStack.back().second;
}
std::uint32_t CSkinUIElementsHandler::GetCurrentTextColor() const {
  return m_textColorStack.empty() ? m_state.textColor : m_textColorStack.back();
}

bool CSkinUIElementsHandler::PushTextAttributes(const IConstNamedAttributes& attributes) {
  // Each new level starts from the font in force and takes the attributes on top of it, so
  // whatever the element leaves out is inherited.
  m_fontStack.push_back(GetCurrentFont());
  ApplyFontAttributes(m_fontStack.back(), attributes);
  m_textColorStack.push_back(ReadTextColor(attributes.GetValue("text_color"), GetCurrentTextColor()));
  return true;
}

const Graphics::CSharedFont& CSkinUIElementsHandler::GetCurrentFont() const {
  return m_fontStack.empty() ? m_state.font : m_fontStack.back();
}

// Takes one font, one colour and one cell. Each stack is tested separately, so an unmatched end
// tag cannot pop from an empty one.
void CSkinUIElementsHandler::PopElement() {
  if (!m_fontStack.empty())
    m_fontStack.pop_back();
  if (!m_textColorStack.empty())
    m_textColorStack.pop_back();
  if (!m_cellStack.empty())
    m_cellStack.pop_back();
}

// Makes the closed widget the previous sibling. If native widget A closes and B opens next, B's
// open command holds A and places B above it. With no level open, the siblings go back to the
// state's.
void CSkinUIElementsHandler::PopWidget() {
  if (m_widgetStack.empty()) {
    m_previousWidget = m_state.previousWidget;
    m_previousLightWidget = m_state.previousLightWidget;
    return;
  }
  m_previousWidget = m_widgetStack.back().first;
  m_previousLightWidget = m_widgetStack.back().second;
  m_widgetStack.pop_back();
}

void CSkinUIElementsHandler::Pop3DObject() {
  if (!m_objects3DStack.empty())
    m_objects3DStack.pop_back();
}

// The native and the light parent go on and off together, so one PopWidget undoes one call.
void CSkinUIElementsHandler::PushWidgetPair(GUI::IWidget* widget, GUI::ILightWidget* lightWidget) {
  m_widgetStack.emplace_back(widget, lightWidget);
}

// -- Opening native widgets --

void CSkinUIElementsHandler::QueueOpenWidget(GUI::IChildCreate& widget) {
  Core::ICommand* command = nullptr;
  // A light parent wins when both are set. Call this before the widget itself is pushed, because
  // afterwards it would be found as its own parent.
  if (GUI::ILightWidget* light = GetParentLightWidget())
    command = new TOpenWidgetCommand<GUI::ILightWidget>(widget, *light, m_previousWidget);
  else if (GUI::IWidget* parent = GetParentWidget())
    command = new TOpenWidgetCommand<GUI::IWidget>(widget, *parent, m_previousWidget);
  // Nothing is queued in this case, so the widget exists but its window is not created.
  if (!command) {
    Log(IMessageLog::kWarning, "A native widget has no parent window: it is not opened.");
    return;
  }
  // The list takes over the command. The widget's address is the key with which RemoveOpenCommand
  // can withdraw it before it runs. The target may be the list of an enclosing build.
  m_openListTarget->AddOpenCommand(&widget, command);
}

void CSkinUIElementsHandler::QueueOpenWindow(GUI::IChildCreate& window) {
  Core::ICommand* command = nullptr;
  if (GUI::ILightWidget* light = GetParentLightWidget())
    command = new TOpenWindowCommand<GUI::ILightWidget>(window, *light);
  else if (GUI::IWidget* parent = GetParentWidget())
    command = new TOpenWindowCommand<GUI::IWidget>(window, *parent);
  if (!command) {
    Log(IMessageLog::kWarning, "A window (tooltip) has no parent window: it is not opened.");
    return;
  }
  // Keyed by the window's address, in the same list as the widgets, so both kinds open in document
  // order.
  m_openListTarget->AddOpenCommand(&window, command);
}

// With both arguments set, windows are queued in the enclosing build's list and opened when that
// build drains it. If either is null, the handler goes back to its own list.
void CSkinUIElementsHandler::SetOpenListTarget(ISkinWidgetOpenList* target,
                                               std::shared_ptr<CPendingOpenList> pending) {
  // Cuts off item factories that still hold this handler's own list. If the current target is
  // another handler's list, the call leaves that one untouched.
  RenewPendingOpenList();
  if (target && pending) {
    m_openListTarget = target;
    m_pendingOpen = std::move(pending);
  } else if (m_openListTarget != this) {
    // The enclosing build's list stays as it is.
    m_openListTarget = this;
    m_pendingOpen = std::make_shared<CPendingOpenList>(CPendingOpenList{this});
  }
}

void CSkinUIElementsHandler::RenewPendingOpenList() {
  if (m_openListTarget != this)
    return;
  // Cleared through the old object before it is replaced: factories that share it see null from
  // now on instead of a pointer to a handler that has finished or may be destroyed.
  m_pendingOpen->list = nullptr;
  m_pendingOpen = std::make_shared<CPendingOpenList>(CPendingOpenList{this});
}

// Takes ownership and ignores null. Keys are not checked for duplicates, so two commands under one
// key both run.
void CSkinUIElementsHandler::AddOpenCommand(const void* key, Core::ICommand* command) {
  if (command)
    m_openList.emplace_back(key, std::unique_ptr<Core::ICommand>(command));
}

// Deletes the first command under the key without executing it; an unknown key changes nothing.
void CSkinUIElementsHandler::RemoveOpenCommand(const void* key) {
  const auto found = std::find_if(m_openList.begin(), m_openList.end(),
                                  [key](const auto& entry) { return entry.first == key; });
  if (found != m_openList.end())
    m_openList.erase(found);
}

bool CSkinUIElementsHandler::BuildWidgets() {
  // Links come first, so widgets are already connected to their model objects when their windows
  // are created. A failed link does not stop the opening; it only shows in the returned result.
  const bool result = m_modelFactory.LinkObjects();
  // A collection item leaves the enclosing cell suspended: its factory
  // suspended it already (switching it again would walk all its cells once
  // per item).
  if (m_state.parentCell && (m_isRoot || m_state.parentCell->IsLayoutEnabled()))
    m_state.parentCell->SetLayoutEnabled(m_isRoot);
  Log(IMessageLog::kInformation, kBuildingWidgets);
  while (!m_openList.empty()) {
    // Taken out of the list before it runs, because executing a command may add or remove entries.
    // Commands added meanwhile are executed by this same loop.
    const std::unique_ptr<Core::ICommand> command = std::move(m_openList.front().second);
    m_openList.pop_front();
    if (command)
      command->Execute();
  }
  if (m_ownOpenReports)
    m_openReports->Give();
  // Items built from now on open their widgets themselves. A handler that
  // queues into an enclosing build's list leaves that list to its owner.
  RenewPendingOpenList();
  return result;
}

// Gives the slot itself, empty for a new key, so the caller can fill it and later callers with the
// same key find that report.
std::shared_ptr<CSkinUIElementsHandler::IOpenReport>&
CSkinUIElementsHandler::GetOpenReport(const Core::CCharString& key) {
  return m_openReports->Get(key);
}

std::shared_ptr<CSkinUIElementsHandler::IOpenReport>&
CSkinUIElementsHandler::COpenReports::Get(const Core::CCharString& key) {
  // For a new key the index is the current count: with two reports held, it maps to 2 and the
  // emplace_back below creates slot 2. The returned reference is good only until another new key
  // is added or the reports are given.
  const auto [place, added] = m_index.emplace(key, m_reports.size());
  if (added)
    m_reports.emplace_back();
  return m_reports[place->second];
}

void CSkinUIElementsHandler::COpenReports::Give() {
  // A report may open widgets that ask for reports: these wait for the next.
  const std::vector<std::shared_ptr<IOpenReport>> reports = std::move(m_reports);
  // A vector that was moved from has no guaranteed content, so it is emptied explicitly. The index
  // goes with it, otherwise old keys would lead to slots that no longer exist. Reports are then
  // given in the order their keys were first asked for, skipping unfilled slots.
  m_reports.clear();
  m_index.clear();
  for (const auto& report : reports)
    if (report)
      report->Give();
}

// Null makes the handler own a fresh set, which BuildWidgets gives at its end. With a shared set,
// this handler only adds to it and leaves the giving to the owner.
void CSkinUIElementsHandler::ShareOpenReports(std::shared_ptr<COpenReports> reports) {
  m_ownOpenReports = reports == nullptr;
  m_openReports = m_ownOpenReports ? std::make_shared<COpenReports>() : std::move(reports);
}

// Dismantle nulls the list pointer in the pending object, so the renewal has to come last to leave
// a usable one. The state set by SetState is not touched.
void CSkinUIElementsHandler::Reset() {
  Dismantle();
  ShareOpenReports(nullptr);
  RenewPendingOpenList();
}

// -- Connections --

template <class Capture>
void CSkinUIElementsHandler::Connect(Core::TIConnect<Capture>& target, const char* id, Capture& placeholder) {
  // Deferred until LinkObjects, because the id may name an object that comes later in the
  // document.
  m_modelFactory.AddLinkCommand(new TConnectByRefCommand<Core::TIConnect<Capture>, Capture>(
      m_modelFactory.GetDictionary(), &target, &Core::TIConnect<Capture>::Connect, id));
  // Registered at once, whether or not the link is made later. At disconnection the target goes
  // back to the model's placeholder and no longer refers to the linked object.
  m_skinUI.AddDisconnectCommand(new TReconnectCommand<Capture>(target, placeholder));
}

// The result points into name and is valid only while name is unchanged. "x_" with "curve_id"
// gives x_curve_id; a null prefix gives plain curve_id.
const char* Prefixed(Core::CCharString& name, const char* prefix, const char* attribute) {
  name.Assign(Text(prefix));
  name.Append(attribute);
  return name.GetString();
}

void CSkinUIElementsHandler::ConnectParam(Core::TIConnect<DataModel::Objects::ICaptureParam>& target,
                                          const IConstNamedAttributes& attributes, const char* prefix) {
  Core::CCharString name;
  Connect(target, attributes.GetValue(Prefixed(name, prefix, "param_id")), GetSkinModel().GetMissingParam());
}

void CSkinUIElementsHandler::ConnectConstParam(Core::TIConnect<DataModel::Objects::IConstCaptureParam>& target,
                                               const IConstNamedAttributes& attributes) {
  // Bound to the const interface first: Connect deduces its type from both the target and the
  // placeholder, and the writable interface returned here would not match the const target. The
  // other const variants do the same.
  DataModel::Objects::IConstCaptureParam& placeholder = GetSkinModel().GetMissingParam();
  Connect(target, attributes.GetValue("param_id"), placeholder);
}

void CSkinUIElementsHandler::ConnectConstCurve(Core::TIConnect<DataModel::Objects::IConstCaptureCurve>& target,
                                               const IConstNamedAttributes& attributes, const char* prefix) {
  Core::CCharString name;
  DataModel::Objects::IConstCaptureCurve& placeholder = GetSkinModel().GetMissingCurve();
  Connect(target, attributes.GetValue(Prefixed(name, prefix, "curve_id")), placeholder);
}

void CSkinUIElementsHandler::ConnectConstString(Core::TIConnect<DataModel::Objects::IConstCaptureString>& target,
                                                const IConstNamedAttributes& attributes) {
  DataModel::Objects::IConstCaptureString& placeholder = GetSkinModel().GetMissingString();
  Connect(target, attributes.GetValue("string_id"), placeholder);
}

void CSkinUIElementsHandler::ConnectString(Core::TIConnect<DataModel::Objects::ICaptureString>& target,
                                           const IConstNamedAttributes& attributes) {
  Connect(target, attributes.GetValue("string_id"), GetSkinModel().GetMissingString());
}

void CSkinUIElementsHandler::ConnectConstSurface(Core::TIConnect<DataModel::Objects::IConstCaptureSurface>& target,
                                                 const IConstNamedAttributes& attributes) {
  DataModel::Objects::IConstCaptureSurface& placeholder = GetSkinModel().GetMissingSurface();
  Connect(target, attributes.GetValue("surface_id"), placeholder);
}

void CSkinUIElementsHandler::ConnectAction(Core::TIConnect<DataModel::Objects::IConstAction>& target,
                                           const IConstNamedAttributes& attributes) {
  // "action" has precedence; "action_id" is read only when it is absent.
  const char* id = attributes.GetValue("action");
  if (!id)
    id = attributes.GetValue("action_id");
  Connect(target, id, GetSkinModel().GetMissingAction());
}

// -- The factory --

CSkinUIFactory::CSkinUIFactory(IMessageLog* log, CSkinParser* parser, ISkinWindow& window,
                               GUI::CResourcesManager* resources)
    : m_log(log), m_parser(parser), m_window(window),
      m_handler(window.GetSkinUI(), parser, log, resources, nullptr) {
  ResetState();
  if (m_parser) {
    // Parse registers these two again, because BeginPass clears the parser's handlers.
    RegisterStartElementHandler(*m_parser, "SKIN", this, &CSkinUIFactory::OnSkin);
    RegisterEndElementHandler(*m_parser, "SKIN", this, &CSkinUIFactory::OnSkinEnd);
  }
  m_handler.RegisterHandlers();
}

CSkinUIFactory::~CSkinUIFactory() { m_handler.Dismantle(); }

// SetState replaces the fallback parents and the siblings; Reset empties the stacks, the queue and
// the reports. Both are needed for a handler with nothing left of an earlier skin.
void CSkinUIFactory::ResetState() {
  m_handler.SetState(CSkinUIElementsHandler::CHandlerState());
  m_handler.Reset();
}

// Drops the handlers of the previous pass, so each pass has to register its own after this call.
// The parser must not be null; both callers check it first.
void CSkinUIFactory::BeginPass() {
  m_parser->ClearHandlers();
  m_parser->RegisterPreprocessorElements();
  m_parser->SetRootElement("SKIN");
}

// May be called ahead of Parse, which then skips its own pre-pass. The flag does not remember the
// file, so the caller must give both calls the same one.
bool CSkinUIFactory::PreParse(const char* file) {
  m_prePassDone = true;
  if (!m_parser)
    return m_prePassDone = false;
  BeginPass();
  m_handler.Log(IMessageLog::kInformation, kPreParsing);
  m_handler.RegisterPrePassHandlers();
  m_handler.GetModelFactory().SetParserVariables();
  m_prePassDone = m_parser->Parse(file);
  return m_prePassDone;
}

bool CSkinUIFactory::Parse(const char* file) {
  bool ok = m_parser != nullptr;
  if (ok && !m_prePassDone)
    ok = PreParse(file);
  if (ok) {
    // What the skin shapes as it is built (measuring its texts) is counted
    // on its meter (a nested skin's on its enclosing one's).
    ISkinUI* parent = m_handler.GetParentSkinUI();
    // Counts for as long as this object lives, which is to the end of the block and so covers the
    // whole build parse.
    const Platform::CShapingMeterScope shaping(&(parent ? *parent : m_window.GetSkinUI()).GetShapingMeter());
    m_handler.Log(IMessageLog::kInformation, kParsing);
    BeginPass();
    // PreParse does not register these handlers, so the window's properties, background and root
    // cell are set up by this pass alone.
    RegisterStartElementHandler(*m_parser, "SKIN", this, &CSkinUIFactory::OnSkin);
    RegisterEndElementHandler(*m_parser, "SKIN", this, &CSkinUIFactory::OnSkinEnd);
    m_handler.RegisterHandlers();
    m_handler.GetModelFactory().SetParserVariables();
    ok = m_parser->Parse(file);
  }
  // A pre-pass serves one parse, successful or not; the next Parse runs a new one.
  m_prePassDone = false;
  if (!ok)
    m_handler.Log(IMessageLog::kError, kParsingFailed);
  return ok;
}

// Prepares everything the skin's elements are built into: the window's properties, the background,
// the root cell and the handler's base state. The levels pushed here stay open until OnSkinEnd.
bool CSkinUIFactory::OnSkin(const IConstNamedAttributes& attributes) {
  // The later steps are written as "step && result", with the step first, so each one still runs
  // after a failure and the failure is kept.
  bool result = m_handler.GetModelFactory().OnModel(attributes);
  m_rootCell = nullptr;
  m_backgroundCell = nullptr;
  m_backgroundWidget = nullptr;
  if (ISkinUI* parent = m_handler.GetParentSkinUI())
    m_window.GetSkinUI().SetInheritedValue(parent->GetInheritedValue());
  // This font and colour level is the one taken off by the last PopElement in OnSkinEnd.
  m_handler.PushTextAttributes(attributes);
  const auto isText = [&](const char* name, const char* value) { return AttributeEquals(attributes, name, value); };
  // The defaults differ: information is shown only on "true", while warnings are shown unless the
  // value is "false".
  m_window.SetShowInfo(isText("show_info", "true"));
  m_window.SetShowWarnings(!isText("show_warnings", "false"));
  m_window.SetName(attributes.GetValue("name"));
  m_window.SetAuthor(attributes.GetValue("author"));
  m_window.SetComment(attributes.GetValue("comment"));
  m_window.SetEngineVersion(kEngineVersion);
  m_window.SetLanguageVersion(attributes.GetValue("language_version"));
  // "normal" gives 1, "high" gives 2 and any other text 0. Without the attribute the window's
  // priority is left alone.
  if (const char* priority = attributes.GetValue("refresh_priority"))
    m_window.SetRefreshPriority(std::strcmp(priority, "normal") == 0 ? 1 : std::strcmp(priority, "high") == 0 ? 2 : 0);

  // The background: an image (tiled or stretched ones follow the window's
  // size), else a colour.
  std::unique_ptr<Graphics::I2DGraphics> background;
  bool resizable = false;
  Graphics::C2DSize defaultSize(0, 0);
  {
    std::unique_ptr<Graphics::ISharedImage> image;
    std::unique_ptr<Graphics::ISharedBitmap> mouseMask;
    m_handler.LoadNamedImage(attributes, "background_image", image, mouseMask);
    if (image) {
      auto graphics = std::make_unique<Graphics::CImageGraphics>();
      graphics->SetNormalImage(image.get(), mouseMask.get());
      if (isText("repeat", "true")) {
        graphics->SetMode(Graphics::CImageGraphics::kRepeat);
        resizable = true;
        if (isText("stretch", "true"))
          graphics->SetMode(Graphics::CImageGraphics::kStretch);
      }
      if (!resizable)
        defaultSize = graphics->GetImageSize();
      background = std::move(graphics);
    } else {
      Graphics::CRGBColor color(0, 0, 0);
      ParseColor(attributes.GetValue("background_color"), color);
      background = std::make_unique<Graphics::CColorDrawer>(color, true);
      // A colour has no size of its own, so it can fill any window; the default size stays 0 by 0
      // unless the attributes set one.
      resizable = true;
    }
  }
  // Null when the window object is not a widget. The skin is then built without a native window,
  // and the branches below create its root cell by hand.
  auto* windowWidget = dynamic_cast<GUI::IWidget*>(&m_window);
  const int width = ReadSizeAttribute(attributes, "width");
  const int height = ReadSizeAttribute(attributes, "height");
  // A negative value means the attribute gives no size. One given side is enough to replace the
  // image's size, and the other side then comes from the window: width 300 on a 640 by 480 window
  // gives 300 by 480.
  if (width >= 0 || height >= 0) {
    const Graphics::C2DSize current = windowWidget ? windowWidget->GetSize() : Graphics::C2DSize(0, 0);
    defaultSize = Graphics::C2DSize(width >= 0 ? width : current.width, height >= 0 ? height : current.height);
  }
  // A side stretches only if it was not given and the background can be resized. With a colour
  // background and width 300, the width is fixed and the height flexible.
  const bool flexibleWidth = width < 0 && resizable;
  const bool flexibleHeight = height < 0 && resizable;
  m_backgroundResizable = resizable;
  background->SetSize(defaultSize);

  CSkinUIElementsHandler::CHandlerState state;
  state.lightMode = !isText("light_mode", "false");
  state.parentWidget = windowWidget;
  state.textColor = m_handler.GetCurrentTextColor();
  state.font = m_handler.GetCurrentFont();
  // Set before any cell exists, so that the helpers below already see the light mode and the
  // parent window; it is set again once the root cell is known.
  m_handler.SetState(state);
  const CSkinUIElementsHandler::CFixedSize size{defaultSize.width, defaultSize.height};
  const Containers::CNamedAttributes noAttributes;
  Layout::CBaseGroupLayoutCell* rootCell = nullptr;
  m_lightRoot = state.lightMode && !isText("system_widget", "true");
  if (m_lightRoot) {
    // The window's cell holds the background's cell, which the skin's
    // elements fill.
    if (windowWidget)
      rootCell = m_handler.CreateWidgetLayoutCell(noAttributes, *windowWidget, size, true, true, false);
    else
      rootCell = CreateWindowlessRootCell();
    // The window is pushed as a native parent without a light one, so the background becomes the
    // first light widget inside it.
    m_handler.PushWidgetPair(windowWidget, nullptr);
    // The widget takes over the drawer, and background is null from here on.
    auto* backgroundWidget = new GUI::LightWidgets::CGraphicsLightWidget(background.release());
    if (windowWidget) {
      result = m_handler.AddLightWidget(attributes, backgroundWidget, false, size, flexibleWidth, flexibleHeight, true) &&
               result;
    } else {
      // Without a window the background is the light tree's root.
      m_handler.GetSkinUI().AddLightWidget(backgroundWidget);
      result = m_handler.ReadLightWidgetAttributes(*backgroundWidget, attributes) && result;
      result = m_handler.CreateLightWidgetLayoutCell(attributes, *backgroundWidget, size, flexibleWidth,
                                                     flexibleHeight, true) != nullptr &&
               result;
      m_handler.PushWidgetPair(nullptr, backgroundWidget);
    }
    m_backgroundWidget = backgroundWidget;
    // The innermost cell at this point is the background's, the one that the skin's elements will
    // fill.
    m_backgroundCell = dynamic_cast<Layout::CBaseGroupLayoutCell*>(m_handler.GetParentCell());
  } else {
    m_window.SetBackground(background.release());
    if (windowWidget) {
      result = m_handler.ReadNativeWidgetAttributes(*windowWidget, attributes) && result;
      rootCell = m_handler.CreateWidgetLayoutCell(attributes, *windowWidget, size, flexibleWidth, flexibleHeight, true);
    } else {
      rootCell = CreateWindowlessRootCell();
    }
    m_handler.PushWidgetPair(windowWidget, nullptr);
  }
  result = result && rootCell != nullptr;
  if (rootCell) {
    // From here the skin data deletes the cell when the skin is unloaded.
    m_handler.GetSkinUI().AddLayoutCell(rootCell);
    // Layout is suspended while children are added, and BuildWidgets switches it back on for a
    // root skin.
    rootCell->SetLayoutEnabled(false);
    state.parentCell = rootCell;
    // BuildWidgets finds the root cell through this state, as the stacks are empty by then.
    // Without it the layout would stay suspended.
    m_handler.SetState(state);
  }
  m_rootCell = rootCell;

  // Full opacity unless the attribute has text; an empty value counts as missing, and SetOpacity
  // is then not called.
  float opacity = 1.0f;
  const char* opacityText = attributes.GetValue("window.opacity");
  if (opacityText && *opacityText) {
    opacity = ReadOpacityText(opacityText);
    m_window.SetOpacity(opacity);
  }
  result = ExposeSkinWindowProperties(m_window, m_handler.GetSkinModel(), opacity) && result;
  return result;
}

Layout::CBaseGroupLayoutCell* CSkinUIFactory::CreateWindowlessRootCell() {
  auto* cell = new Layout::CGroupLayoutCell(0, 0, 0, 0, 0, Layout::kLayoutVertical);
  // Pushed here because OnSkinEnd pops one cell level for the root in every case.
  m_handler.PushCell(cell);
  return cell;
}

bool CSkinUIFactory::OnSkinEnd() {
  // Undoes OnSkin from the inside out. A light root has two widget pairs and two element levels,
  // the background's and then the window's; otherwise there is one of each.
  m_handler.PopWidget();
  if (m_lightRoot) {
    m_handler.PopWidget();
    m_handler.PopElement();
  }
  m_handler.PopElement();
  // Comes after the pops, so linking and opening start with the root's levels closed. A failed
  // link makes the closing tag, and with it the parse, report failure.
  return m_handler.BuildWidgets();
}

} // namespace Orrin::SkinEngine
