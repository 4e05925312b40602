/*
 * Builds the settings pages as scrollable panes whose controls write straight into setting objects
 * the caller owns. When its window is created, a pane makes its scrolled content, lets the derived
 * page's Build fill a temporary layout with labels and native controls, and then takes its size
 * from that layout. Wrappers turn values and settings into parameters, and links pass changes
 * between parameters: use-global to enabled state, an "All Parameters" control to its rows, a
 * received controller message to a learning row. The base pane keeps all those objects in lists,
 * and the pages hold plain pointers into them. TearDown empties the lists in dependency order, so
 * such pointers are good only between creation and destruction.
 */
#include "plugin/gui/SettingsPanes.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <string>

#include <unistd.h>

#include "datamodel/ParamTextToValue.h"
#include "gui/Cursor.h"
#include "gui/FileDialogs.h"
#include "gui/NativeTypes.h"
#include "gui/WidgetLayoutCells.h"
#include "gui/WindowHelpers.h"
#include "math/Constants.h"
#include "platform/FileCalls.h"
#include "platform/Shell.h"
#include "platform/TextCase.h"
#include "platform/gui/Controls.h"
#include "wrappers/MIDIWrappers.h"
#include "wrappers/ValueWrappers.h"

namespace Orrin::Audio::Plugin {

using DataModel::Objects::CCaptureParam;
using DataModel::Objects::CCaptureParamLink;
using DataModel::Objects::CMultipleCaptureParamLink;
using DataModel::Objects::CParamInfo;
using DataModel::Objects::IConstCaptureParam;
using DataModel::Objects::IConstParamInfo;
using DataModel::Objects::kParamTypeBoolean;
using DataModel::Objects::kParamTypeContinuous;
using DataModel::Objects::kParamTypeInteger;
namespace Align = Core::Align;

namespace {

// The toolkit's index of the window colour.
constexpr int kWindowColor = 1;
constexpr int kFontHeight = 14;
constexpr int kBold = 700;

// The arguments run name, minimum, type, maximum, default and unit, so this describes 0 to 1 with
// a default of 0.
CParamInfo BoolInfo() { return CParamInfo("", 0.0f, kParamTypeBoolean, 1.0f, 0.0f, "", ""); }
CParamInfo IntInfo(float min, float max, float defaultValue) {
  return CParamInfo("", min, kParamTypeInteger, max, defaultValue, "", "");
}

// A free-standing parameter under a description, at the description's
// default.
CCaptureParam* NewParam(const CParamInfo& info) {
  // The parameter is returned unowned; the callers below pass it straight to OwnParam.
  auto* param = new CCaptureParam();
  // The description goes in before the value, so that the default is set with its own range
  // already in place.
  param->GetInfo().Copy(info);
  param->SetValue(info.GetDefault());
  return param;
}

// Starts from the toolkit's default GUI font and changes height, weight and slant, so the three
// fonts of a pane share one face.
Graphics::CSharedFont DerivedFont(int weight, bool italic) {
  Graphics::CSharedFont font(Graphics::GetDefaultGUIFontDescription(), Graphics::CFontManager::GetInstance());
  font.SetHeight(kFontHeight);
  font.SetWeight(weight);
  font.SetItalic(italic);
  return font;
}

// A row's copy of its parameter's description, named "Min " or "Max "
// followed by the parameter's name, its default at that end of the range.
CParamInfo RangeInfo(const IConstParamInfo& param, bool min) {
  // The plug-in's own description is const and shared, so the name and default are changed in a
  // copy. A parameter "Gain" from -60 to 12 gives "Min Gain" with default -60 and "Max Gain" with
  // default 12.
  CParamInfo info(param);
  const std::string name = std::string(min ? "Min " : "Max ") + (param.GetName() ? param.GetName() : "");
  info.StoreName(name.c_str());
  info.SetDefault(min ? param.GetMin() : param.GetMax());
  return info;
}

// Copies the channel or the controller number of the last received message
// into a row. Nothing is copied before a message was received (the message
// then reads channel 0, which is no MIDI channel), and what is copied is
// limited to the row's range, so a "Learn" switched on early never writes
// values the row cannot hold.
class CLearnedValueLink : public CCaptureParamLink {
public:
  // The message is kept by reference and must outlive the link. There is no target yet; AddRow
  // sets it last.
  CLearnedValueLink(IConstCaptureParam& source, const IConstMIDICCMessage& message)
      : CCaptureParamLink(&source), m_message(message) {}

protected:
  // Takes the value from the source parameter but decides by the message whether there is anything
  // to take. A source or target still unset makes it a no-op.
  void Update() override {
    IConstCaptureParam* source = GetSource();
    DataModel::Objects::ICaptureParam* target = GetTarget();
    if (!source || !target)
      return;
    // The channel is tested for the controller number's link too, because a number of 0 is a valid
    // controller and cannot tell by itself whether a message has arrived.
    const int channel = m_message.GetChannel();
    if (channel < 1 || channel > CMIDICCSetting::kMaxChannel)
      return;
    const IConstParamInfo& range = target->GetInfo();
    float value = source->GetValue();
    // This test must precede the limiting: a NaN compares false with everything, so the min and
    // max calls below would turn it into the range's maximum and write that.
    if (!std::isfinite(value))
      return;
    value = std::max(range.GetMin(), std::min(range.GetMax(), value));
    target->SetValue(value);
  }

private:
  const IConstMIDICCMessage& m_message;
};

// Whether a skin can be read from the path as the skin's load opens it: a
// regular file that may be read, opened without waiting on a FIFO. Otherwise
// error receives why.
bool CanReadSkinFrom(const char* path, int& error) {
  const int file = Platform::OpenRegularFile(path);
  if (file < 0) {
    // errno is saved at once, before another call can overwrite it; GetSkinPathRefusal turns it
    // into text.
    error = errno;
    return false;
  }
  // Opening is the whole test. The content is not read, so a readable file that is no skin passes
  // as well.
  Platform::CloseFile(file);
  return true;
}

} // namespace

// --- CSettingsPane ---

CSettingsPane::CSettingsPane(CBoolValue* useGlobal)
    : m_useGlobal(useGlobal), m_root(new Graphics::CColorDrawer(GUI::GetSystemColor(kWindowColor), true)),
      m_adapter(&m_root, false), m_regular(DerivedFont(Graphics::CFontDescription().GetWeight(), false)),
      m_bold(DerivedFont(kBold, false)), m_boldItalic(DerivedFont(kBold, true)) {}

// TearDown returns at once if OnDestroy has already run it, so destroying the pane after its
// window is the plain case.
CSettingsPane::~CSettingsPane() {
  TearDown();
  // The adapter is a member and is destroyed before the base class, which must not be left
  // pointing at it.
  SetContent(nullptr);
}

// The values are read when OnCreate makes the root cell, so they have to be set before creation,
// as a page's constructor does; a later call does not move a page already built.
void CSettingsPane::SetRootSpacing(int hMargin, int vMargin, int spacing) {
  m_hMargin = hMargin;
  m_vMargin = vMargin;
  m_spacing = spacing;
}

Layout::CLayoutOptions CSettingsPane::Options(Align::EHAlign h, Align::EVAlign v) {
  Layout::CLayoutOptions options;
  options.SetHAlign(h);
  options.SetVAlign(v);
  return options;
}

// Creates the base window first, then the adapter, then the page. A failure of either window
// returns false with m_built still false, so TearDown finds nothing to do. A pane already built
// reports success without building twice.
bool CSettingsPane::OnCreate(const GUI::IWindowCreateEvent& event) {
  if (!CScrollablePane::GetEventsTarget().OnCreate(event))
    return false;
  if (m_built)
    return true;
  // AddNative creates its controls as children of the adapter, so the adapter's window must exist
  // before Build runs.
  if (!m_adapter.Create(static_cast<IWidget&>(*this)))
    return false;
  SetContent(&m_adapter);
  // Set before anything is added to the lists, so that TearDown will release whatever the steps
  // below create.
  m_built = true;

  // This has to come before Build: AddUseGlobalRow and LinkToUseGlobal test these two pointers and
  // do nothing while they are null.
  if (m_useGlobal) {
    m_useGlobalWrapper = OwnParam(DataModel::CreateValueWrapper(*m_useGlobal, BoolInfo()));
    m_useGlobalLink = NewMultiLink();
    // Reversed, because the choice and the controls are opposites: a ticked box (1) writes 0 to
    // the enable wrappers and disables the page's controls, and an unticked one (0) enables them.
    m_useGlobalLink->SetReverse(true);
    m_useGlobalLink->AddSource(m_useGlobalWrapper);
  }

  // The cells place the widgets once; the widgets keep their places.
  Layout::CGroupLayoutCell root(0, 0, m_hMargin, m_vMargin, m_spacing, Layout::kLayoutVertical);
  Build(root);
  // Layout is switched on once Build has added the cells, and the size is read after that, so it
  // covers the whole page. The root cell is a local and ends with this call; the widgets live on
  // in the pane's lists.
  root.SetLayoutEnabled(true);
  const GUI::C2DSize size = root.GetSize();
  // Both sizes must agree: m_root holds the drawn labels and the adapter is the window that shows
  // them and carries the native controls.
  m_root.SetSize(size);
  m_adapter.SetSize(size);
  if (m_addsScrollBars) {
    ShowVerticalScrollBar();
    ShowHorizontalScrollBar();
  }
  // Comes after the adapter has its final size, since the scroll bars depend on how far the
  // content exceeds the pane.
  UpdateScrollBars();
  return true;
}

// The page is taken apart before the base class handles the destruction, while the pane's window
// is still there.
void CSettingsPane::OnDestroy(const GUI::IEvent& event) {
  TearDown();
  CScrollablePane::GetEventsTarget().OnDestroy(event);
}

// Releases the page from its users down to what they use: links before the wrappers and parameters
// they join, wrappers before the controls they enable, controls before the parameters they edit.
// Keep that order when adding a list.
void CSettingsPane::TearDown() {
  if (!m_built)
    return;
  m_built = false;
  // The root does not own the labels, so they are taken out of it before m_lights is cleared and
  // destroys them.
  for (auto& light : m_lights)
    m_root.RemoveChild(*light);
  // Runs while the controls still exist, because a page may need them here: the general page
  // removes its listener from the "Browse..." button.
  OnTearDown();
  m_useGlobalWrapper = nullptr;
  m_useGlobalCheckBox = nullptr;
  m_useGlobalLink = nullptr;
  // Disconnected first, so that no link reacts while the objects at its ends are going away.
  for (auto& link : m_links)
    link->Disconnect();
  m_links.clear();
  m_enableWrappers.clear();
  // These links come after the enable wrappers, because a row's two learned-value links are
  // themselves the objects that two of those wrappers switch.
  for (auto& link : m_paramLinks)
    link->Disconnect();
  m_paramLinks.clear();
  // The refusal functions hold plain pointers to text fields, so they go before the controls.
  m_refusing.clear();
  m_controls.clear();
  m_lights.clear();
  m_labels.clear();
  // The edit boxes, check boxes and lists were built on references to these parameters, so the
  // parameters outlast them.
  m_params.clear();
  m_constParams.clear();
}

// Makes a control follow the use-global choice. Without such a choice, as in the global settings,
// it does nothing and the control keeps its enabled state. The wrapper refers to the control,
// which must therefore stay until TearDown.
void CSettingsPane::LinkToUseGlobal(Core::IEnable& control) {
  if (!m_useGlobalLink)
    return;
  m_useGlobalLink->AddTarget(NewEnableWrapper(control));
}

// Presents the enabled state of a control, or of a link, as a 0 or 1 parameter, so that a
// parameter link can switch it. The returned pointer is good until TearDown.
DataModel::Objects::ICaptureParam* CSettingsPane::NewEnableWrapper(Core::IEnable& enable) {
  m_enableWrappers.emplace_back(DataModel::CreateEnableWrapper(enable, BoolInfo(), true));
  return m_enableWrappers.back().get();
}

// Takes ownership and hands the same pointer back, so that a parameter can be created, kept and
// used in one expression.
DataModel::Objects::ICaptureParam* CSettingsPane::OwnParam(DataModel::Objects::ICaptureParam* param) {
  m_params.emplace_back(param);
  return param;
}

// The link is switched on here but starts with neither source nor target. Callers that need
// modify-only, reverse or a response function set them before adding parameters, so that nothing
// is passed on under the wrong rule.
CMultipleCaptureParamLink* CSettingsPane::NewMultiLink() {
  m_links.emplace_back(new CMultipleCaptureParamLink());
  m_links.back()->SetEnabled(true);
  return m_links.back().get();
}

DataModel::Objects::IConstCaptureParam* CSettingsPane::OwnConstParam(DataModel::Objects::IConstCaptureParam* param) {
  m_constParams.emplace_back(param);
  return param;
}

void CSettingsPane::OwnParamLink(CCaptureParamLink* link) { m_paramLinks.emplace_back(link); }

// The texts come in the order the labels were added. The pointers belong to the labels and must
// not be kept past TearDown.
std::vector<const char*> CSettingsPane::GetLabelTexts() const {
  std::vector<const char*> texts;
  for (const auto* label : m_labels)
    texts.push_back(label->text.GetValue());
  return texts;
}

Layout::ILayoutCell* CSettingsPane::EmptyCell(int width, int height) {
  auto* cell = new Layout::CGroupLayoutCell(width, height, 0, 0, 0, Layout::kLayoutHorizontal);
  // A group without children would have no size of its own; with automatic sizing off it keeps the
  // width and height given.
  cell->SetAutoSize(false);
  return cell;
}

// The pane's list owns the widget, and the root is told not to. The returned cell only places it
// and must be added to a layout by the caller.
Layout::ILayoutCell* CSettingsPane::AddLight(GUI::ILightWidget* widget) {
  m_lights.emplace_back(widget);
  m_root.AddChild(*widget, false);
  return new GUI::CLightWidgetLayoutCell(*widget, 0, 0, 0, Layout::kLayoutHorizontal);
}

Layout::ILayoutCell* CSettingsPane::AddLabel(const char* text, const Graphics::IFont& font) {
  auto* label = new GUI::LightWidgets::CTextLightWidget(true);
  label->drawer.SetFont(font);
  label->drawer.SetTextFormat(Graphics::CTextFormat(Graphics::CTextFormat::kSingleLine,
                                                    Graphics::CTextFormat::kTop, Graphics::CTextFormat::kLeft));
  label->text.SetValue(text);
  // Switched on last, so that font, format and text are all in place when the label is measured.
  label->drawer.SetAutoSize();
  // A second, non-owning list, kept for GetLabelTexts; AddLight makes the label owned.
  m_labels.push_back(label);
  return AddLight(label);
}

// Takes ownership of the control, sizes it and creates its window. A size of 450 by 20 is applied
// as given, a width with height 0 keeps the control's own height, and 0 by 0 keeps its own size. A
// height without a width is ignored.
Layout::ILayoutCell* CSettingsPane::AddNative(CWidget* control, int width, int height) {
  m_controls.emplace_back(control);
  if (width > 0 && height > 0)
    control->SetSize(GUI::C2DSize(width, height));
  else if (width > 0)
    control->SetSize(GUI::C2DSize(width, control->GetSize().height));
  control->Create(static_cast<IWidget&>(m_adapter));
  return new GUI::CWidgetLayoutCell(*control, 0, 0, 0, Layout::kLayoutHorizontal);
}

// Adds the row only when the page was given a use-global value, so callers need not test for one.
void CSettingsPane::AddUseGlobalRow(Layout::CGroupLayoutCell& root, const char* label) {
  if (!m_useGlobalWrapper)
    return;
  auto* row = new Layout::CGroupLayoutCell(0, 0, 0, 0, 5, Layout::kLayoutHorizontal);
  m_useGlobalCheckBox = new CGUISysParamCheckBox(*m_useGlobalWrapper);
  row->AddChild(AddNative(m_useGlobalCheckBox, 0, 0), Options(Align::kHAlignLeft, Align::kVAlignCenter), true);
  row->AddChild(AddLabel(label, m_regular), Options(Align::kHAlignLeft, Align::kVAlignCenter), true);
  root.AddChild(row, Options(Align::kHAlignLeft, Align::kVAlignTop), true);
}

// Shows a value as a whole number without a unit: 64.0 reads "64". The box is unowned until the
// caller passes it to AddNative.
CGUISysParamTextEditBox* CSettingsPane::NewNumberBox(DataModel::Objects::ICaptureParam& param) {
  auto* box = new CGUISysParamTextEditBox(param);
  auto& converter = box->GetTextControl().GetConverter();
  converter.SetValueFormat("%.0f");
  converter.SetContent("{value}");
  return box;
}

// Registers a check for typed text the parameter did not take. The box is told to keep such text,
// since otherwise there would be nothing left to quote on "Ok". The argument opens the sentence
// shown to the user, so it must read as the subject before "takes".
void CSettingsPane::RefuseUntaken(CGUISysParamTextEditBox* box, std::string what) {
  box->SetKeepsRefusedText(true);
  RefuseWhen(box, [box, what = std::move(what)]() {
    if (!box->HoldsRefusedText())
      return std::string();
    const std::string values =
        DataModel::Objects::DescribeParamValues(box->GetTextControl().GetParam().GetInfo());
    return what + " takes " + values + ", not \"" + Platform::IsolatedName(box->GetText()) + "\".";
  });
}

// An empty string from the function means the field is fine. Fields are asked in the order they
// are registered here, so a Build must register them in tab order for the first refusal to be the
// first field on the page.
void CSettingsPane::RefuseWhen(GUI::Widgets::CTextEditBoxBase* field, std::function<std::string()> refusal) {
  m_refusing.emplace_back(field, std::move(refusal));
}

// Stops at the first field with an objection; an empty result means the page can be accepted. The
// functions are run afresh on each call, which for a skin path means opening the file again.
std::string CSettingsPane::GetRefusal() {
  for (auto& [field, refusal] : m_refusing)
    if (std::string message = refusal(); !message.empty())
      return message;
  return std::string();
}

// Asks the fields again in the same order as GetRefusal, so it lands on the field whose message
// was shown, provided nothing changed in between.
void CSettingsPane::SelectRefusedField() {
  for (auto& [field, refusal] : m_refusing)
    if (!refusal().empty()) {
      // On a scrolling page the field may be out of sight, so it is brought into view before it
      // takes the focus.
      ScrollIntoView(field->GetHandle());
      field->SetFocus(true);
      field->SelectAll();
      return;
    }
}

// Puts the use-global row, if there is one, above the table. The table belongs to the root's
// layout, and the returned pointer is for filling it during Build.
Layout::CTableLayoutCell* CSettingsPane::AddTable(Layout::CGroupLayoutCell& root, int columnSpacing) {
  AddUseGlobalRow(root, "Use global setting");
  auto* table = new Layout::CTableLayoutCell(0, 0, columnSpacing, 5);
  root.AddChild(table, Options(Align::kHAlignLeft, Align::kVAlignTop), true);
  return table;
}

// --- CGeneralSettingsPane ---

CGeneralSettingsPane::CGeneralSettingsPane(DataModel::CCaptureText& skinFile, CBoolValue* useDefaultSkin,
                                           CDoubleValue* refreshRate)
    : CSettingsPane(useDefaultSkin), m_skinFile(skinFile), m_refreshRateValue(refreshRate) {
  SetRootSpacing(15, 5, 5);
}

CGeneralSettingsPane::~CGeneralSettingsPane() = default;

void CGeneralSettingsPane::OnTearDown() {
  // The listener is a member of the pane, and the button must still exist to let go of it; that is
  // why this runs before the controls are cleared.
  if (m_browse)
    m_browse->GetClickedEventProvider().RemoveListener(&m_browseListener);
  m_skinPath = nullptr;
  m_browse = nullptr;
  m_refreshRate = nullptr;
}

void CGeneralSettingsPane::Build(Layout::CGroupLayoutCell& root) {
  const auto left = Options(Align::kHAlignLeft, Align::kVAlignCenter);
  AddUseGlobalRow(root, "Use global skin");
  root.AddChild(EmptyCell(), left, true);
  root.AddChild(AddLabel("Skin file path:", RegularFont()), left, true);

  auto* pathRow = new Layout::CGroupLayoutCell(0, 0, 0, 0, 10, Layout::kLayoutHorizontal);
  // The box edits the caller's text directly, with no wrapper parameter between them.
  m_skinPath = new GUI::Widgets::CTextEditBoxBase(m_skinFile);
  pathRow->AddChild(AddNative(m_skinPath, 450, 20), left, true);
  m_browse = new GUI::Widgets::CButton();
  m_browse->SetText("Browse...");
  pathRow->AddChild(AddNative(m_browse, 0, 0), left, true);
  m_browse->GetClickedEventProvider().AddListener(&m_browseListener);
  LinkToUseGlobal(*m_skinPath);
  LinkToUseGlobal(*m_browse);
  root.AddChild(pathRow, left, true);
  // The path is checked on "Ok" only on a page without a use-global choice. The path found at
  // opening is copied, because the text itself changes as the user types.
  if (!HasUseGlobal()) {
    const char* opened = m_skinFile.GetValue();
    m_openedSkinPath = opened ? opened : "";
    RefuseWhen(m_skinPath, [this]() { return GetSkinPathRefusal(); });
  }

  if (m_refreshRateValue) {
    auto* rateRow = new Layout::CGroupLayoutCell(0, 0, 0, 0, 5, Layout::kLayoutHorizontal);
    // The rate runs from 1 to 500 Hz with a default of 20, and is continuous, so that 2.5 is a
    // valid rate.
    auto* wrapper = OwnParam(DataModel::CreateValueWrapper(
        *m_refreshRateValue, CParamInfo("", 1.0f, kParamTypeContinuous, 500.0f, 20.0f, "Hz", "")));
    rateRow->AddChild(AddLabel("Output data refresh rate:", RegularFont()), left, true);
    m_refreshRate = NewNumberBox(*wrapper);
    // The stored rate as it is (2.5, not 2); a rate typed outside the range
    // stays to be refused on "Ok".
    m_refreshRate->GetTextControl().GetConverter().SetValueFormat("%g");
    RefuseUntaken(m_refreshRate, "The output data refresh rate");
    rateRow->AddChild(AddNative(m_refreshRate, kRefreshRateWidth, 0), left, true);
    rateRow->AddChild(AddLabel("Hz", RegularFont()), left, true);
    root.AddChild(rateRow, left, true);
  }
}

// Tells why the typed path cannot be used, or returns an empty string. An empty path passes, and
// so does the path the dialog opened with: a skin file that has since vanished does not stop the
// user from changing the refresh rate and pressing "Ok".
std::string CGeneralSettingsPane::GetSkinPathRefusal() {
  if (!m_skinPath)
    return std::string();
  const std::string path = m_skinPath->GetText();
  if (path.empty() || path == m_openedSkinPath)
    return std::string();
  int error = 0;
  if (CanReadSkinFrom(path.c_str(), error))
    return std::string();
  return "The skin file path takes a file that can be read, not \"" + Platform::IsolatedName(path) +
         "\": " + Platform::DescribeFileError(error) + ".";
}

// Lets the user pick a skin file and puts its path into the text that the path box edits.
// Cancelling leaves the text as it was.
void CGeneralSettingsPane::OnBrowse() {
  GUI::Dialogs::CFileOpenDialog dialog;
  dialog.AddFilter("Skin Files (*.xml)", "xml");
  dialog.SetDefaultExtension("xml");
  const char* current = m_skinFile.GetValue();
  // Only a skin that can be read is offered.
  if (int error = 0; current && *current && CanReadSkinFrom(current, error))
    dialog.SetInitialFile(current);
  char* path = nullptr;
  if (dialog.Show(static_cast<IWidget*>(this), path) && path) {
    // Capture and Release bracket the change, marking it as one complete user edit.
    m_skinFile.Capture();
    m_skinFile.SetValue(path);
    m_skinFile.Release();
  }
  // The dialog returns the path in an array that the caller must free. It is still null when
  // nothing was chosen, and deleting null does nothing.
  delete[] path;
}

// --- CMIDICCSettingsPane ---

const char* const CMIDICCSettingsPane::kCurveNames[kCurveCount] = {
    "Fast 5", "Fast 4", "Fast 3", "Fast 2", "Fast 1", "Fast",   "Linear",
    "Slow",   "Slow 1", "Slow 2", "Slow 3", "Slow 4", "Slow 5"};

CMIDICCSettingsPane::CMIDICCSettingsPane(IConstMIDICCMessage& learnMessage, const IConstParamsInfo& params,
                                         IMIDICCSettings& settings, CBoolValue* useGlobal)
    : CSettingsPane(useGlobal), m_learnMessage(learnMessage), m_params(params), m_settings(settings) {
  SetHorizontalStep(5);
  SetVerticalStep(20);
  SetAddsScrollBars(true);
}

CMIDICCSettingsPane::~CMIDICCSettingsPane() = default;

// These are plain pointers into the base pane's lists, which TearDown clears right after this
// call; here they are only forgotten.
void CMIDICCSettingsPane::OnTearDown() {
  m_rows.clear();
  m_learnedChannel = m_learnedNumber = nullptr;
  m_learnExclusivity = m_channelMasterLink = m_enableMasterLink = m_responseMasterLink = nullptr;
  m_channelMaster = m_enableMaster = m_responseMaster = nullptr;
  m_channelMasterBox = nullptr;
  m_enableMasterBox = nullptr;
  m_responseMasterList = nullptr;
}

namespace {
// Writes 0 whatever the sources hold: the learn buttons' exclusivity.
const Math::IFunction& Zero() {
  // Static, so that it outlives every link it is handed to by reference.
  static const Math::CConstantFunction zero(0.0f);
  return zero;
}

// A Min or Max text's window: Home and End take the value to the range's
// ends (the text's own keys step it).
class CRangeTextHost : public GUI::CFocusFrameHost {
public:
  explicit CRangeTextHost(CGUIParamTextControl* text) : CFocusFrameHost(text), m_text(*text) {}

  void HandleMessage(GUI::INativeEvent& event) override {
    // The parameter is a key code only in a key message. Other messages may carry the same number,
    // so the message type is tested together with it below.
    const bool home = event.GetWParam() == Platform::WPARAM(Platform::VK_HOME);
    const bool end = event.GetWParam() == Platform::WPARAM(Platform::VK_END);
    if (event.GetMessage() == Platform::WM_KEYDOWN && (home || end) && m_text.HasFocus() && m_text.IsEnabled()) {
      DataModel::Controls::CParamControl& control = m_text.GetControl();
      control.Capture();
      // The position is relative to the range, so 0 and 1 are its ends whatever the parameter's
      // units are.
      control.SetPosition(home ? 0.0f : 1.0f);
      control.Release();
      // A handled key stops here and does not reach the base class. With the text disabled or
      // unfocused, Home and End take the usual way.
      event.SetResult(0);
      return;
    }
    CFocusFrameHost::HandleMessage(event);
  }

private:
  CGUIParamTextControl& m_text;
};

// A vertical group of two labels' cells.
Layout::ILayoutCell* TwoLines(Layout::ILayoutCell* top, Layout::ILayoutCell* bottom) {
  auto* group = new Layout::CGroupLayoutCell(0, 0, 0, 0, 0, Layout::kLayoutVertical);
  Layout::CLayoutOptions options;
  options.SetHAlign(Align::kHAlignCenter);
  group->AddChild(top, options, true);
  group->AddChild(bottom, options, true);
  return group;
}
} // namespace

void CMIDICCSettingsPane::Build(Layout::CGroupLayoutCell& root) {
  using DataModel::EMIDICCField;
  const float channelMin = float(ChannelMin());
  const CParamInfo channelInfo = IntInfo(channelMin, float(CMIDICCSetting::kMaxChannel), channelMin);
  // One learned channel and one learned number serve all rows; each row adds its own links from
  // them.
  m_learnedChannel = OwnConstParam(DataModel::CreateMIDICCMessageWrapper(m_learnMessage, channelInfo,
                                                                          EMIDICCField::Channel));
  m_learnedNumber = OwnConstParam(DataModel::CreateMIDICCMessageWrapper(
      m_learnMessage, IntInfo(0.0f, float(CMIDICCSetting::kMaxNumber), 0.0f), EMIDICCField::Number));
  // Holds the "Learn" buttons to one at a time: a change of one writes 0 to the others.
  // Modify-only keeps the link from writing merely because AddRow adds a button to it.
  m_learnExclusivity = NewMultiLink();
  m_learnExclusivity->SetModifyOnly(true);
  m_learnExclusivity->SetResponseFunction(Zero());

  // Eight pixels between the columns: the table, Max included, fits the page
  // beside the vertical scroll bar that a preset's thirteen rows bring.
  Layout::CTableLayoutCell* table = AddTable(root, kColumnSpacing);
  const auto top = Options(Align::kHAlignCenter, Align::kVAlignTop);
  const auto topLeft = Options(Align::kHAlignLeft, Align::kVAlignTop);
  const auto left = Options(Align::kHAlignLeft, Align::kVAlignCenter);
  const auto centre = Options(Align::kHAlignCenter, Align::kVAlignCenter);

  // Header.
  table->AddRow();
  // The table has eleven columns, and cells are placed purely by the order they are added. Header,
  // master row and parameter rows must stay in step, with empty cells where a row has nothing: the
  // first of the three below stands over the "Learn" buttons.
  table->AddChild(AddLabel("Parameter Name", BoldFont()), topLeft, true);
  table->AddChild(EmptyCell(), top, true);
  table->AddChild(TwoLines(AddLabel("Channel", BoldFont()), AddLabel(m_output ? "(1-16)" : "(0-16)", RegularFont())),
                  top, true);
  table->AddChild(TwoLines(AddLabel("CC", BoldFont()), AddLabel("(0-127)", RegularFont())), top, true);
  table->AddChild(TwoLines(AddLabel("Enable", BoldFont()), AddLabel("MIDI", BoldFont())), top, true);
  for (int i = 0; i < 3; ++i)
    table->AddChild(EmptyCell(), top, true);
  table->AddChild(AddLabel("Response", BoldFont()), top, true);
  table->AddChild(AddLabel("Min", BoldFont()), Options(Align::kHAlignRight, Align::kVAlignTop), true);
  table->AddChild(AddLabel("Max", BoldFont()), Options(Align::kHAlignRight, Align::kVAlignTop), true);

  table->AddRow();
  table->AddChild(EmptyCell(), left, true);

  // "All Parameters ": the masters.
  m_channelMaster = OwnParam(NewParam(channelInfo));
  m_enableMaster = OwnParam(NewParam(BoolInfo()));
  // Item 6 of the thirteen curves is "Linear", the middle one, with "Fast 5" at 0 and "Slow 5" at
  // 12.
  m_responseMaster = OwnParam(NewParam(IntInfo(0.0f, float(kCurveCount - 1), 6.0f)));
  table->AddRow();
  table->AddChild(AddLabel("All Parameters ", BoldItalicFont()), left, true);
  table->AddChild(EmptyCell(), centre, true);
  m_channelMasterBox = NewNumberBox(*m_channelMaster);
  RefuseUntaken(m_channelMasterBox, "The MIDI channel of all parameters");
  table->AddChild(AddNative(m_channelMasterBox, 30, 20), centre, true);
  // A controller number has no master, so its column stays empty here; the row also ends at
  // "Response", without Min or Max.
  table->AddChild(EmptyCell(), centre, true);
  m_enableMasterBox = new CGUISysParamCheckBox(*m_enableMaster);
  table->AddChild(AddNative(m_enableMasterBox, 0, 0), centre, true);
  for (int i = 0; i < 3; ++i)
    table->AddChild(EmptyCell(), centre, true);
  table->AddChild(AddResponseList(*m_responseMaster, m_responseMasterList), centre, true);
  LinkToUseGlobal(*m_channelMasterBox);
  LinkToUseGlobal(*m_enableMasterBox);
  LinkToUseGlobal(*m_responseMasterList);
  m_channelMasterLink = NewMultiLink();
  m_enableMasterLink = NewMultiLink();
  m_responseMasterLink = NewMultiLink();
  for (auto [link, master] : {std::pair{m_channelMasterLink, m_channelMaster},
                              std::pair{m_enableMasterLink, m_enableMaster},
                              std::pair{m_responseMasterLink, m_responseMaster}}) {
    // The masters do not show the rows' values: adding a row writes nothing.
    link->SetModifyOnly(true);
    link->AddSource(master);
  }

  table->AddRow(-1.0f, 5);
  table->AddChild(EmptyCell(), left, true);

  // The smaller count keeps both collections within bounds: ten settings against thirteen
  // parameters give ten rows.
  const int count = std::min(m_settings.GetCount(), m_params.GetCount());
  for (int i = 0; i < count; ++i)
    AddRow(*table, i);
}

// Returns the cell for the layout and the list itself through the reference, since the caller
// needs both: the list has to be linked to use-global.
Layout::ILayoutCell* CMIDICCSettingsPane::AddResponseList(DataModel::Objects::ICaptureParam& param,
                                                         CGUISysParamDropDownList*& list) {
  list = new CGUISysParamDropDownList(param);
  list->SetFont(RegularFont());
  Layout::ILayoutCell* cell = AddNative(list, 72, 22);
  // The response parameters run from 0 to kCurveCount - 1: item i stands for
  // the value i.
  int bytes = 0;
  // Each name counts its characters and a terminating zero: "Linear" takes 7 bytes, and the
  // thirteen names together 87.
  for (const char* name : kCurveNames)
    bytes += int(std::char_traits<char>::length(name)) + 1;
  list->ReserveItems(bytes);
  for (const char* name : kCurveNames)
    list->AddItem(name);
  list->InvalidateAll();
  return cell;
}

// Returns the text and, through the reference, the window around it. The host is what goes to
// AddNative and the layout; the text is what gets enabled and disabled.
CGUIParamTextControl* CMIDICCSettingsPane::NewRangeText(DataModel::Objects::ICaptureParam& param,
                                                        GUI::CFocusFrameHost*& host) {
  auto* text = new CGUIParamTextControl(param, true);
  const char* unit = param.GetInfo().GetUnit();
  // A missing or empty unit gets its own pattern, so that no trailing space pushes the
  // right-aligned value out of line.
  text->GetTextViewer().GetConverter().SetContent(unit && *unit ? "{text_value} {unit}" : "{text_value}");
  Graphics::CTextDrawer& drawer = text->GetTextDrawer();
  drawer.SetFont(RegularFont());
  drawer.SetTextFormat(Graphics::CTextFormat(Graphics::CTextFormat::kSingleLine, Graphics::CTextFormat::kVCenter,
                                             Graphics::CTextFormat::kRight));
  // The width is the layout's; the height follows the text.
  drawer.SetAutoSize(false, true);
  // Grey while disabled, as the native controls beside it.
  namespace Looks = DataModel::GUIWidgets::PushableWidget;
  const Graphics::CRGBColor normal = GUI::GetSystemColor(0);
  for (int look : {Looks::kPushableNormal, Looks::kPushableFocused, Looks::kPushableMouseOver, Looks::kPushablePushed})
    text->GetTextGraphics().SetTextColor(look, normal);
  text->GetTextGraphics().SetTextColor(Looks::kPushableDisabled,
                                       Graphics::FromColorRef(Platform::GetSysColor(Platform::kColorGrayText)));
  text->SetPixelRange(kRangeTextPixels);
  const std::unique_ptr<GUI::CCursor> cursor(GUI::CCursor::Create(GUI::kCursorSizeNS));
  text->SetCursor(cursor.get());
  // In a dialog the focus moves by click, Tab and the keys: the pointer over
  // the text shows the drag cursor and leaves the keys where they are.
  text->SetAutoFocus(false);
  // With its focus frame the text's window takes the 70 pixels of the column.
  text->SetSize(GUI::C2DSize(70 - 2 * GUI::CFocusFrameHost::kFrameMargin, 14));
  host = new CRangeTextHost(text);
  return text;
}

// Adds one table row and wires it up: its wrappers write into the setting, and its links join it
// to the masters, the other "Learn" buttons and the received message. A missing setting or
// description gives no row, so a position in m_rows may be lower than the index.
void CMIDICCSettingsPane::AddRow(Layout::CTableLayoutCell& table, int index) {
  using DataModel::EMIDICCField;
  IMIDICCSetting* setting = m_settings.GetAt(index);
  const IConstParamInfo* param = m_params.GetAt(index);
  if (!setting || !param)
    return;
  const float channelMin = float(ChannelMin());
  SRow row;

  // The learned values reach the row only while its "Learn" is on.
  auto* learnedChannel = new CLearnedValueLink(*m_learnedChannel, m_learnMessage);
  auto* learnedNumber = new CLearnedValueLink(*m_learnedNumber, m_learnMessage);
  OwnParamLink(learnedChannel);
  OwnParamLink(learnedNumber);
  // The enabled state of each learned-value link becomes a parameter here, so that the "Learn"
  // button can switch it like any other target.
  DataModel::Objects::ICaptureParam* learnedChannelOn = NewEnableWrapper(*learnedChannel);
  DataModel::Objects::ICaptureParam* learnedNumberOn = NewEnableWrapper(*learnedNumber);

  row.channel = OwnParam(DataModel::CreateMIDICCSettingIntWrapper(
      *setting, IntInfo(channelMin, float(CMIDICCSetting::kMaxChannel), channelMin), EMIDICCField::Channel));
  row.number = OwnParam(DataModel::CreateMIDICCSettingIntWrapper(
      *setting, IntInfo(0.0f, float(CMIDICCSetting::kMaxNumber), 65.0f), EMIDICCField::Number));
  // The setting itself is the object being enabled, so the check box changes the mapping directly.
  row.enable = OwnParam(DataModel::CreateEnableWrapper(*setting, BoolInfo(), true));
  // "Learn" is a state of the open page and is stored in no setting; it starts switched off.
  row.learn = OwnParam(NewParam(BoolInfo()));
  row.response = OwnParam(
      DataModel::CreateMIDICCSettingCurveWrapper(*setting, IntInfo(0.0f, float(kCurveCount - 1), 6.0f)));
  row.min = OwnParam(DataModel::CreateMIDICCSettingRangeWrapper(*setting, RangeInfo(*param, true),
                                                               EMIDICCField::Min, true));
  row.max = OwnParam(DataModel::CreateMIDICCSettingRangeWrapper(*setting, RangeInfo(*param, false),
                                                               EMIDICCField::Max, true));

  const auto left = Options(Align::kHAlignLeft, Align::kVAlignCenter);
  const auto centre = Options(Align::kHAlignCenter, Align::kVAlignCenter);
  const auto right = Options(Align::kHAlignRight, Align::kVAlignCenter);
  table.AddRow();
  table.AddChild(AddLabel(param->GetName() ? param->GetName() : "", RegularFont()), left, true);
  table.AddChild(EmptyCell(), centre, true);
  const std::string name = "\"" + Platform::IsolatedName(param->GetName() ? param->GetName() : "") + "\"";
  row.channelBox = NewNumberBox(*row.channel);
  RefuseUntaken(row.channelBox, "The MIDI channel of " + name);
  table.AddChild(AddNative(row.channelBox, 30, 20), centre, true);
  row.numberBox = NewNumberBox(*row.number);
  RefuseUntaken(row.numberBox, "The controller number of " + name);
  table.AddChild(AddNative(row.numberBox, 30, 20), centre, true);
  row.enableBox = new CGUISysParamCheckBox(*row.enable);
  table.AddChild(AddNative(row.enableBox, 0, 0), centre, true);
  row.learnButton = new CGUISysParamCheckBox(*row.learn);
  row.learnButton->SetPushLike(true);
  row.learnButton->SetText("Learn");
  table.AddChild(AddNative(row.learnButton, 60, 25), centre, true);
  table.AddChild(EmptyCell(), centre, true);
  table.AddChild(EmptyCell(), centre, true);
  table.AddChild(AddResponseList(*row.response, row.responseList), centre, true);
  row.minText = NewRangeText(*row.min, row.minHost);
  table.AddChild(AddNative(row.minHost, 0, 0), right, true);
  row.maxText = NewRangeText(*row.max, row.maxHost);
  table.AddChild(AddNative(row.maxHost, 0, 0), right, true);

  // The Min and Max texts are listed rather than their hosts: the text turns grey, and
  // CRangeTextHost asks the text whether it is enabled.
  for (Core::IEnable* control : std::initializer_list<Core::IEnable*>{
           row.channelBox, row.numberBox, row.enableBox, row.learnButton, row.responseList, row.minText,
           row.maxText})
    LinkToUseGlobal(*control);

  // A change of a master reaches all rows through these targets: typing 5 as the channel of all
  // parameters writes 5 into each row's mapping.
  m_channelMasterLink->AddTarget(row.channel);
  m_enableMasterLink->AddTarget(row.enable);
  m_responseMasterLink->AddTarget(row.response);
  // The button is both source and target, so switching on "Learn" in row 2 releases the one in row
  // 1 and the other way round.
  m_learnExclusivity->AddSource(row.learn);
  m_learnExclusivity->AddTarget(row.learn);
  // One link per row: "Learn" at 1 enables both learned-value links of this row, and at 0 disables
  // them, after which the row keeps the last values learned.
  CMultipleCaptureParamLink* learnLink = NewMultiLink();
  learnLink->AddSource(row.learn);
  learnLink->AddTarget(learnedChannelOn);
  learnLink->AddTarget(learnedNumberOn);
  // The targets are set last, when the "Learn" state, still 0, already governs both links. Set
  // earlier, an enabled link could write an old message into the mapping while the page is being
  // built.
  learnedChannel->SetTarget(row.channel);
  learnedNumber->SetTarget(row.number);
  m_rows.push_back(row);
}

// --- CAutomationSettingsPane ---

CAutomationSettingsPane::CAutomationSettingsPane(const IConstParamsInfo& params, IAutomationSettings& settings,
                                                 CBoolValue* useGlobal)
    : CSettingsPane(useGlobal), m_params(params), m_settings(settings) {
  SetHorizontalStep(5);
  SetVerticalStep(20);
  SetAddsScrollBars(true);
}

CAutomationSettingsPane::~CAutomationSettingsPane() = default;

// The boxes are owned by the base pane's list of controls, so dropping the pointers is enough.
void CAutomationSettingsPane::OnTearDown() {
  m_masterBox = nullptr;
  m_rows.clear();
}

// Lays out three columns: name, gap and check box. Each row's box edits its setting directly, and
// the master box reaches them all through one link.
void CAutomationSettingsPane::Build(Layout::CGroupLayoutCell& root) {
  Layout::CTableLayoutCell* table = AddTable(root);
  const auto top = Options(Align::kHAlignCenter, Align::kVAlignTop);
  const auto left = Options(Align::kHAlignLeft, Align::kVAlignCenter);
  const auto centre = Options(Align::kHAlignCenter, Align::kVAlignCenter);

  table->AddRow();
  table->AddChild(AddLabel("Parameter Name", BoldFont()), Options(Align::kHAlignLeft, Align::kVAlignTop), true);
  table->AddChild(EmptyCell(), top, true);
  table->AddChild(TwoLines(AddLabel("Enable", BoldFont()), AddLabel("Automation", BoldFont())), top, true);

  table->AddRow();
  table->AddChild(EmptyCell(), left, true);

  DataModel::Objects::ICaptureParam* master = OwnParam(NewParam(BoolInfo()));
  table->AddRow();
  table->AddChild(AddLabel("All Parameters ", BoldItalicFont()), left, true);
  table->AddChild(EmptyCell(0, 15), centre, true);
  m_masterBox = new CGUISysParamCheckBox(*master);
  table->AddChild(AddNative(m_masterBox, 0, 0), centre, true);
  LinkToUseGlobal(*m_masterBox);
  CMultipleCaptureParamLink* masterLink = NewMultiLink();
  // The master starts at 0, so without modify-only, adding a row would switch that parameter's
  // automation off before the user has touched anything.
  masterLink->SetModifyOnly(true);
  masterLink->AddSource(master);

  table->AddRow(-1.0f, 5);
  table->AddChild(EmptyCell(), left, true);

  // As in the MIDI pages, entry i of both collections describes the same parameter, and the
  // shorter one sets the number of rows.
  const int count = std::min(m_settings.GetCount(), m_params.GetCount());
  for (int i = 0; i < count; ++i) {
    IAutomationSetting* setting = m_settings.GetAt(i);
    const IConstParamInfo* param = m_params.GetAt(i);
    if (!setting || !param)
      continue;
    // The wrapper serves twice: the row's box edits it, and it is the master's target, so a change
    // by the master goes to the setting through the same parameter the box shows.
    DataModel::Objects::ICaptureParam* wrapper =
        OwnParam(DataModel::CreateEnableWrapper(*setting, BoolInfo(), true));
    table->AddRow();
    table->AddChild(AddLabel(param->GetName() ? param->GetName() : "", RegularFont()), left, true);
    table->AddChild(EmptyCell(), centre, true);
    auto* box = new CGUISysParamCheckBox(*wrapper);
    table->AddChild(AddNative(box, 0, 0), centre, true);
    LinkToUseGlobal(*box);
    masterLink->AddTarget(wrapper);
    m_rows.push_back(box);
  }
}

} // namespace Orrin::Audio::Plugin
