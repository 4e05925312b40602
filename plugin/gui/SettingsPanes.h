#pragma once
// The pages of the plug-in's settings dialog: "General" (skin file and output
// refresh rate), the MIDI continuous-controller mappings of the input or the
// output parameters, and the automation switches of the output parameters.
//
// Each page edits objects its caller owns (settings records, values, a text)
// in place, through parameter wrappers bound to data-bound controls and
// through data-model links: masters that set every row, the "Learn" buttons
// that take the last received controller message (at most one row learns at
// a time), and the "Use global ..." check boxes that disable what they
// replace. A page builds its content once, when its native window is made
// (the tab control does that the first time the page is shown), owns every
// control, wrapper and link it makes, and lets them go when its window is
// destroyed, at the latest in its destructor.
//
// GUI thread only.

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "core/Commands.h"
#include "core/ContainerInterfaces.h"
#include "core/Values.h"
#include "datamodel/CaptureObjects.h"
#include "datamodel/MultiLinks.h"
#include "datamodel/ParamLinks.h"
#include "graphics/Font.h"
#include "gui/FocusFrameHost.h"
#include "gui/LightWidgetAdapter.h"
#include "gui/LightWidgets.h"
#include "gui/PaneWidgets.h"
#include "gui/layout/GroupLayout.h"
#include "gui/layout/TableLayout.h"
#include "plugin/MIDIController.h"
#include "plugin/gui/MIDISettings.h"
#include "widgets/ParamTextWidgets.h"
#include "widgets/SysParamWidgets.h"

namespace Orrin::Audio::Plugin {

using IConstParamsInfo = Containers::IConstVector<DataModel::Objects::IConstParamInfo>;
using CBoolValue = Core::TValue<bool>;
using CDoubleValue = Core::TValue<double>;
// The pages' data-bound controls are the widgets' own.
using DataModel::GUIWidgets::CGUIParamTextControl;
using DataModel::GUIWidgets::CGUISysParamCheckBox;
using DataModel::GUIWidgets::CGUISysParamDropDownList;
using DataModel::GUIWidgets::CGUISysParamTextEditBox;

// What the pages share: the scrolled content (a light widget adapter whose
// root fills with the window colour), the fonts, the owned objects, the
// "use global" link and the build and tear-down around the page's window.
class CSettingsPane : public GUI::Widgets::CScrollablePane, public virtual GUI::IWidgetEventsTarget {
public:
  ~CSettingsPane() override;
  CSettingsPane(const CSettingsPane&) = delete;
  CSettingsPane& operator=(const CSettingsPane&) = delete;

  // CWidget: the page's own creation and destruction handlers.
  GUI::IWidgetEventsTarget& GetEventsTarget() override { return *this; }
  // IWidgetEventsTarget: creation builds the page, destruction lets it go;
  // the rest is the native handling.
  bool OnCreate(const GUI::IWindowCreateEvent& event) override;
  void OnDestroy(const GUI::IEvent& event) override;
  void OnSize(const GUI::ISizeEvent& event) override { CScrollablePane::GetEventsTarget().OnSize(event); }
  void OnMove(const GUI::IPositionEvent& event) override { CScrollablePane::GetEventsTarget().OnMove(event); }
  void OnEnable(const GUI::IEnableEvent& event) override { CScrollablePane::GetEventsTarget().OnEnable(event); }
  void OnEvent(const GUI::IEvent& event) override { CScrollablePane::GetEventsTarget().OnEvent(event); }
  void OnNotify(const GUI::IEvent& event) override { CScrollablePane::GetEventsTarget().OnNotify(event); }

  // With a "use global" value, the control's enable state follows it
  // reversed (checked: disabled); without one nothing happens.
  void LinkToUseGlobal(Core::IEnable& control);

  // Whether the page's content exists (its window was made).
  bool IsBuilt() const { return m_built; }
  GUI::CLightWidgetAdapter& GetContentAdapter() { return m_adapter; }
  // The texts of the labels, in building order (for checks and tests).
  std::vector<const char*> GetLabelTexts() const;
  // The "Use global ..." check box; null without a use-global value or
  // before the page is built.
  CGUISysParamCheckBox* GetUseGlobalCheckBox() const { return m_useGlobalCheckBox; }

  // The page's number fields keep text that is no value their setting takes
  // as typed; the global skin's path field holds a path typed that leads to
  // no file a skin can be read from. The message that refuses the first such
  // field, in building order ("The output data refresh rate takes 1 to 500
  // Hz, not "abc50"."), empty while none is.
  std::string GetRefusal();
  // Gives that field the focus, its text selected to be mended.
  void SelectRefusedField();

protected:
  // A null use-global value: no "use global" row.
  explicit CSettingsPane(CBoolValue* useGlobal);

  // Builds the page's widgets into the root group (vertical, margins and
  // spacing of the page). Runs once per window.
  virtual void Build(Layout::CGroupLayoutCell& root) = 0;
  // After the windowless widgets left the root and before the owned objects
  // are deleted: the page forgets its own pointers into them.
  virtual void OnTearDown() {}
  // Whether the page has a "use global" value (and row).
  bool HasUseGlobal() const { return m_useGlobal != nullptr; }
  // Whether the page adds both scroll bars once built.
  void SetAddsScrollBars(bool adds) { m_addsScrollBars = adds; }
  // The root group's margins and spacing.
  void SetRootSpacing(int hMargin, int vMargin, int spacing);

  // The label as a windowless text in the content, in a cell of its size.
  Layout::ILayoutCell* AddLabel(const char* text, const Graphics::IFont& font);
  // Creates the control as a native child of the content at the size (its
  // own for 0), owns it and returns a cell that carries it.
  Layout::ILayoutCell* AddNative(GUI::CWidget* control, int width, int height);
  // Owns the windowless widget, adds it to the content's root and returns a
  // cell that carries it.
  Layout::ILayoutCell* AddLight(GUI::ILightWidget* widget);
  // Owned objects (deleted in the order: links, enable wrappers, learned
  // value links, controls, windowless widgets, parameters and wrappers).
  DataModel::Objects::ICaptureParam* OwnParam(DataModel::Objects::ICaptureParam* param);
  DataModel::Objects::IConstCaptureParam* OwnConstParam(DataModel::Objects::IConstCaptureParam* param);
  DataModel::Objects::CMultipleCaptureParamLink* NewMultiLink();
  void OwnParamLink(DataModel::Objects::CCaptureParamLink* link);
  // An edit box of the parameter's whole-number value (to be handed to
  // AddNative).
  static CGUISysParamTextEditBox* NewNumberBox(DataModel::Objects::ICaptureParam& param);
  // The box keeps text that its parameter does not take, to be refused with a
  // message that begins with what (the setting it holds).
  void RefuseUntaken(CGUISysParamTextEditBox* box, std::string what);
  // The field's text is refused with the message that refusal gives for it
  // (none: taken).
  void RefuseWhen(GUI::Widgets::CTextEditBoxBase* field, std::function<std::string()> refusal);
  // Exposes an enable state as a boolean parameter owned by the page.
  DataModel::Objects::ICaptureParam* NewEnableWrapper(Core::IEnable& enable);
  // An empty cell of a fixed size.
  static Layout::ILayoutCell* EmptyCell(int width = 0, int height = 0);

  // The "Use global setting" (or skin) row: a check box bound to the value
  // and the label; nothing without a use-global value.
  void AddUseGlobalRow(Layout::CGroupLayoutCell& root, const char* label);
  // A table page's "Use global setting" row, then its table (no margins,
  // columns columnSpacing and rows 5 pixels apart), owned by the root.
  Layout::CTableLayoutCell* AddTable(Layout::CGroupLayoutCell& root, int columnSpacing = 10);

  const Graphics::IFont& RegularFont() const { return m_regular; }
  const Graphics::IFont& BoldFont() const { return m_bold; }
  const Graphics::IFont& BoldItalicFont() const { return m_boldItalic; }

  static Layout::CLayoutOptions Options(Core::Align::EHAlign h, Core::Align::EVAlign v);

private:
  void TearDown();

  CBoolValue* m_useGlobal;
  DataModel::Objects::ICaptureParam* m_useGlobalWrapper = nullptr;
  CGUISysParamCheckBox* m_useGlobalCheckBox = nullptr;
  DataModel::Objects::CMultipleCaptureParamLink* m_useGlobalLink = nullptr;

  GUI::LightWidgets::CGraphicsLightWidget m_root;
  GUI::CLightWidgetAdapter m_adapter;
  Graphics::CSharedFont m_regular;
  Graphics::CSharedFont m_bold;
  Graphics::CSharedFont m_boldItalic;

  std::vector<std::unique_ptr<DataModel::Objects::CMultipleCaptureParamLink>> m_links;
  std::vector<std::unique_ptr<DataModel::Objects::ICaptureParam>> m_enableWrappers;
  std::vector<std::unique_ptr<DataModel::Objects::CCaptureParamLink>> m_paramLinks;
  std::vector<std::unique_ptr<GUI::CWidget>> m_controls;
  std::vector<std::unique_ptr<GUI::ILightWidget>> m_lights;
  std::vector<std::unique_ptr<DataModel::Objects::ICaptureParam>> m_params;
  std::vector<std::unique_ptr<DataModel::Objects::IConstCaptureParam>> m_constParams;
  std::vector<GUI::LightWidgets::CTextLightWidget*> m_labels;
  // The fields that refuse what they do not take, each with the message that
  // refuses its text (empty while the text is taken).
  std::vector<std::pair<GUI::Widgets::CTextEditBoxBase*, std::function<std::string()>>> m_refusing;

  int m_hMargin = 15;
  int m_vMargin = 5;
  int m_spacing = 15;
  bool m_addsScrollBars = false;
  bool m_built = false;
};

// "General": the skin file path with "Browse..." (and, for a preset, "Use
// global skin", which disables both), and, for the global settings, the
// output data refresh rate in Hz. The global settings' page (the one without
// "Use global skin") refuses a skin path other than the one it opened with
// that leads to no file a skin can be read from: none there, a folder, a
// file that may not be read. An empty path is taken (no skin named), and so
// is a file whatever it holds (the skin's load tells what is wrong in it).
class CGeneralSettingsPane : public CSettingsPane {
public:
  // The text and the values must outlive the pane; either value may be null
  // (no row for it).
  CGeneralSettingsPane(DataModel::CCaptureText& skinFile, CBoolValue* useDefaultSkin, CDoubleValue* refreshRate);
  ~CGeneralSettingsPane() override;

  // The refresh rate field's width: the largest rate with decimals ("500.0")
  // and a typed entry of that length show whole.
  static constexpr int kRefreshRateWidth = 60;

  // Lets the user choose a skin file; a chosen path replaces the text.
  void OnBrowse();
  // The message that refuses the skin path field's text ("The skin file path
  // takes a file that can be read, not "/a/b.xml": it does not exist."),
  // empty while it is taken.
  std::string GetSkinPathRefusal();

  // Null before the page is built.
  GUI::Widgets::CTextEditBoxBase* GetSkinPathEditBox() const { return m_skinPath; }
  GUI::Widgets::CButton* GetBrowseButton() const { return m_browse; }
  CGUISysParamTextEditBox* GetRefreshRateEditBox() const { return m_refreshRate; }

protected:
  void Build(Layout::CGroupLayoutCell& root) override;
  void OnTearDown() override;

private:
  DataModel::CCaptureText& m_skinFile;
  CDoubleValue* m_refreshRateValue;
  GUI::Widgets::CTextEditBoxBase* m_skinPath = nullptr;
  GUI::Widgets::CButton* m_browse = nullptr;
  CGUISysParamTextEditBox* m_refreshRate = nullptr;
  // The skin path as the page showed it first.
  std::string m_openedSkinPath;
  Core::TCommand<CGeneralSettingsPane> m_browseListener{this, &CGeneralSettingsPane::OnBrowse};
};

// One MIDI controller mapping per parameter: channel, controller number,
// enable, "Learn", response curve, Min and Max; an "All Parameters " row sets
// the channel, the enable switch or the curve of every row.
class CMIDICCSettingsPane : public CSettingsPane {
public:
  // The labels of the response curves 0 to 12.
  static constexpr int kCurveCount = 13;
  static const char* const kCurveNames[kCurveCount];
  // The pixels a drag of a Min or Max text takes over the whole range (and
  // the arrow keys' steps over it; Page Up and Page Down step five at once).
  static constexpr int kRangeTextPixels = 100;
  // The pixels between the table's columns.
  static constexpr int kColumnSpacing = 8;

  // Everything must outlive the pane; useGlobal may be null.
  CMIDICCSettingsPane(IConstMIDICCMessage& learnMessage, const IConstParamsInfo& params,
                      IMIDICCSettings& settings, CBoolValue* useGlobal);
  ~CMIDICCSettingsPane() override;

  // The output page: channels 1 to 16 (the input page's 0 means any).
  void SetOutput(bool output) { m_output = output; }
  bool IsOutput() const { return m_output; }

  // What one row is made of (valid while the page is built).
  struct SRow {
    DataModel::Objects::ICaptureParam* channel = nullptr;
    DataModel::Objects::ICaptureParam* number = nullptr;
    DataModel::Objects::ICaptureParam* enable = nullptr;
    DataModel::Objects::ICaptureParam* learn = nullptr;
    DataModel::Objects::ICaptureParam* response = nullptr;
    DataModel::Objects::ICaptureParam* min = nullptr;
    DataModel::Objects::ICaptureParam* max = nullptr;
    CGUISysParamTextEditBox* channelBox = nullptr;
    CGUISysParamTextEditBox* numberBox = nullptr;
    CGUISysParamCheckBox* enableBox = nullptr;
    CGUISysParamCheckBox* learnButton = nullptr;
    CGUISysParamDropDownList* responseList = nullptr;
    CGUIParamTextControl* minText = nullptr;
    CGUIParamTextControl* maxText = nullptr;
    // The windows that bring Min and Max into the keyboard's reach (Tab
    // stops, focus frame; Home and End go to the range's ends).
    GUI::CFocusFrameHost* minHost = nullptr;
    GUI::CFocusFrameHost* maxHost = nullptr;
  };
  int GetRowCount() const { return int(m_rows.size()); }
  const SRow& GetRow(int index) const { return m_rows.at(std::size_t(index)); }
  // The masters of the "All Parameters " row (null before the page is built).
  DataModel::Objects::ICaptureParam* GetChannelMaster() const { return m_channelMaster; }
  DataModel::Objects::ICaptureParam* GetEnableMaster() const { return m_enableMaster; }
  DataModel::Objects::ICaptureParam* GetResponseMaster() const { return m_responseMaster; }
  CGUISysParamTextEditBox* GetChannelMasterBox() const { return m_channelMasterBox; }
  CGUISysParamCheckBox* GetEnableMasterBox() const { return m_enableMasterBox; }
  CGUISysParamDropDownList* GetResponseMasterList() const { return m_responseMasterList; }

protected:
  void Build(Layout::CGroupLayoutCell& root) override;
  void OnTearDown() override;

private:
  void AddRow(Layout::CTableLayoutCell& table, int index);
  // The response list (one item per curve, item i for value i), created in
  // the content; list receives it.
  Layout::ILayoutCell* AddResponseList(DataModel::Objects::ICaptureParam& param, CGUISysParamDropDownList*& list);
  // A Min or Max text: the value with the parameter's unit, right aligned,
  // dragged like a knob over kRangeTextPixels, in a window of its own that
  // the keyboard reaches (host receives it).
  CGUIParamTextControl* NewRangeText(DataModel::Objects::ICaptureParam& param, GUI::CFocusFrameHost*& host);
  int ChannelMin() const { return m_output ? 1 : 0; }

  IConstMIDICCMessage& m_learnMessage;
  const IConstParamsInfo& m_params;
  IMIDICCSettings& m_settings;
  bool m_output = false;

  DataModel::Objects::IConstCaptureParam* m_learnedChannel = nullptr;
  DataModel::Objects::IConstCaptureParam* m_learnedNumber = nullptr;
  DataModel::Objects::CMultipleCaptureParamLink* m_learnExclusivity = nullptr;
  DataModel::Objects::CMultipleCaptureParamLink* m_channelMasterLink = nullptr;
  DataModel::Objects::CMultipleCaptureParamLink* m_enableMasterLink = nullptr;
  DataModel::Objects::CMultipleCaptureParamLink* m_responseMasterLink = nullptr;
  DataModel::Objects::ICaptureParam* m_channelMaster = nullptr;
  DataModel::Objects::ICaptureParam* m_enableMaster = nullptr;
  DataModel::Objects::ICaptureParam* m_responseMaster = nullptr;
  CGUISysParamTextEditBox* m_channelMasterBox = nullptr;
  CGUISysParamCheckBox* m_enableMasterBox = nullptr;
  CGUISysParamDropDownList* m_responseMasterList = nullptr;
  std::vector<SRow> m_rows;
};

// One automation switch per output parameter and an "All Parameters " check
// box that switches every row.
class CAutomationSettingsPane : public CSettingsPane {
public:
  // Everything must outlive the pane; useGlobal may be null.
  CAutomationSettingsPane(const IConstParamsInfo& params, IAutomationSettings& settings, CBoolValue* useGlobal);
  ~CAutomationSettingsPane() override;

  int GetRowCount() const { return int(m_rows.size()); }
  // The row's check box (valid while the page is built).
  CGUISysParamCheckBox* GetRowCheckBox(int index) const { return m_rows.at(std::size_t(index)); }
  CGUISysParamCheckBox* GetMasterCheckBox() const { return m_masterBox; }

protected:
  void Build(Layout::CGroupLayoutCell& root) override;
  void OnTearDown() override;

private:
  const IConstParamsInfo& m_params;
  IAutomationSettings& m_settings;
  CGUISysParamCheckBox* m_masterBox = nullptr;
  std::vector<CGUISysParamCheckBox*> m_rows;
};

} // namespace Orrin::Audio::Plugin
