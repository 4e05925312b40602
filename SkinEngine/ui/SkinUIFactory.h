#pragma once
// The frame that turns the SKIN section of a skin file into a window. The
// factory runs the section's two passes over the file with the skin parser:
// the pre-pass declares every model object a widget refers to (so that the
// model's owner can publish those objects first), the main pass builds the
// MODEL and SKIN elements of the one document together. Widgets queue their
// connections to model objects as commands that the model factory's linking
// pass runs; native widgets queue their window creation, which runs right
// after linking.
//
// The element handler keeps the state the elements share: the inherited
// state (CHandlerState), the stacks of open cells, tables, 3D containers,
// parent widgets and text colours, and the open list. Element builders
// register on the frame with SetSkinElementBuilder; an element without a
// builder is skipped with a warning, its children still read.

#include <list>
#include <memory>
#include <unordered_map>
#include <utility>
#include <vector>

#include "SkinEngine/ModelFactory.h"
#include "SkinEngine/SkinParser.h"
#include "SkinEngine/SkinWindow.h"
#include "SkinEngine/ui/SkinUI.h"
#include "SkinEngine/ui/TextAttributes.h"
#include "graphics/Font.h"
#include "graphics/ImageCatalog.h"
#include "core/Commands.h"
#include "core/MessageLog.h"
#include "datamodel/LinkInterfaces.h"

namespace Orrin::GUI {
class IWidget;
class ILightWidget;
class IChildCreate;
class CResourcesManager;
} // namespace Orrin::GUI

namespace Orrin::Layout {
class IGroupLayoutCell;
class CGroupLayoutCell;
class CBaseGroupLayoutCell;
class CTableLayoutCell;
class ITableLayoutRow;
class ILayoutOptions;
} // namespace Orrin::Layout

namespace Orrin::GUI {
class CCursor;
class ICreatableWidget;
class CWidgetLayoutCell;
class CLightWidgetLayoutCell;
class CLightWidgetAdapter;
class IObject;
class IWidgetBase;
} // namespace Orrin::GUI

namespace Orrin::DataModel::Controls {
class IParamViewerConfig;
class CParamViewerConfig;
class ICurveViewer;
class ISurfaceViewer;
class CParamControl;
class IParamViewer;
} // namespace Orrin::DataModel::Controls

namespace Orrin::DataModel::GUIWidgets {
class CPushableWidgetState;
} // namespace Orrin::DataModel::GUIWidgets

namespace Orrin::SkinEngine {

class CSkinUIElementsHandler;
class CSkinUICollectionItemFactory;

// Receives the deferred creation of native widgets and windows.
class ISkinWidgetOpenList {
public:
  // The list owns the command; a null command is not added.
  virtual void AddOpenCommand(const void* key, Core::ICommand* command) = 0;
  // Deletes the first entry of the key (none is no error).
  virtual void RemoveOpenCommand(const void* key) = 0;
  virtual ~ISkinWidgetOpenList() = default;
};

// The open list of a build that has not opened its widgets yet, shared with
// the collections of that build (nested ones included): their items queue
// their openings there while list is set. The handler that owns the list cuts
// it (null) once it has opened them, or when it is reset or goes, so that
// items built later open their widgets themselves.
struct CPendingOpenList {
  ISkinWidgetOpenList* list = nullptr;
};

// How an element's close pops what its open handler pushed.
enum class ESkinElementClose { None, Widget, View3D, Object3D, Layout, Table, TableRow, Tooltip };

// The main-pass builder of one SKIN element. It pushes what its close
// family pops (see CSkinUIElementsHandler) and answers whether it succeeded.
using FSkinElementBuilder = bool (*)(CSkinUIElementsHandler& handler, const IConstNamedAttributes& attributes);

// Sets the builder of a SKIN element (the names are fixed; false for a name
// that is not a SKIN element). Builders are process-wide: set them once, at
// start-up, before any skin is parsed.
bool SetSkinElementBuilder(const char* element, FSkinElementBuilder builder);
// The names of the SKIN elements, in registration order.
std::vector<const char*> GetSkinElementNames();

class CSkinUIElementsHandler : public virtual ISkinWidgetOpenList {
public:
  static constexpr char kBuildingWidgets[] = "Building widgets...";

  struct CHandlerState {
    Layout::IGroupLayoutCell* parentCell = nullptr;
    Layout::ILayoutCell* parentCellInsertAfter = nullptr;
    Layout::CTableLayoutCell* parentTable = nullptr;
    Layout::ITableLayoutRow* parentTableInsertAfter = nullptr;
    GUI::IWidget* parentWidget = nullptr;
    GUI::ILightWidget* parentLightWidget = nullptr;
    GUI::IWidget* previousWidget = nullptr;
    GUI::ILightWidget* previousLightWidget = nullptr;
    void* parent3DObject = nullptr;
    Graphics::CSharedFont font{GetDefaultSkinFontDescription(), Graphics::CFontManager::GetInstance()};
    // 0x00BBGGRR.
    std::uint32_t textColor = 0;
    bool lightMode = true;
    // The elements of widgets, layout cells and 3D objects open around the
    // parents above (a collection item's enclosing ones).
    int depth = 0;
  };

  // The deepest that elements of widgets, layout cells and 3D objects may
  // nest in the SKIN section, counted across templates, includes and
  // collection items: laying out, drawing and destroying such a tree recurse
  // once per level, and the deepest tree must fit the small stack of a host's
  // editor thread. The factory skin nests 7 deep.
  static constexpr int kMaxTreeDepth = 256;

  CSkinUIElementsHandler(ISkinUI& skinUI, CSkinParser* parser, Core::IMessageLog* log,
                         GUI::CResourcesManager* resources, ISkinUI* parentSkinUI);
  CSkinUIElementsHandler(const CSkinUIElementsHandler&) = delete;
  CSkinUIElementsHandler& operator=(const CSkinUIElementsHandler&) = delete;
  ~CSkinUIElementsHandler() override;
  // Lets go of what a build holds (queued openings, the stacks, the model
  // factory's lists) and detaches the list that later items would queue
  // into, as a destructor must: without making anything new.
  void Dismantle() noexcept;

  void RegisterPrePassHandlers();
  void RegisterHandlers();

  // The state the next elements are read in; the elements open so far are
  // forgotten (a parse, or an item, begins).
  void SetState(const CHandlerState& state);
  void GetState(CHandlerState& out) const;
  void CaptureState(CHandlerState& out) const;

  // Ends a parse: links the model, lays the root out once, opens the queued
  // native widgets in order, gives the open reports, then cuts the pending
  // list the parse's collections share.
  bool BuildWidgets();
  // What the widgets of one element add up while they open (the views of a
  // REPEAT refused a resource, say), given in one message at the end of
  // BuildWidgets and after that at once. One for each key (the element's
  // place); the slot is empty until the caller fills it.
  class IOpenReport {
  public:
    virtual void Give() = 0;
    virtual ~IOpenReport() = default;
  };
  std::shared_ptr<IOpenReport>& GetOpenReport(const Core::CCharString& key);
  // The open reports by key, in the order they were asked for.
  class COpenReports {
  public:
    std::shared_ptr<IOpenReport>& Get(const Core::CCharString& key);
    // Gives each and forgets them.
    void Give();

  private:
    std::vector<std::shared_ptr<IOpenReport>> m_reports;
    std::unordered_map<Core::CCharString, std::size_t, CoreUtilities::CCharStringHash,
                       CoreUtilities::CCharStringEquals>
        m_index;
  };
  // The handler's reports go into the given ones, which their owner gives
  // (the items of a collection tell one message for an element of all of
  // them); null: its own again.
  void ShareOpenReports(std::shared_ptr<COpenReports> reports);
  const std::shared_ptr<COpenReports>& GetOpenReports() const { return m_openReports; }
  // Drops the open list (cutting the pending list), the stacks and what the
  // model factory queued.
  void Reset();

  // Shared by the element builders.
  bool PushTextAttributes(const IConstNamedAttributes& attributes);
  void PopElement();
  void PopWidget();
  void Pop3DObject();
  void PushWidgetPair(GUI::IWidget* widget, GUI::ILightWidget* lightWidget);
  void PushCell(Layout::IGroupLayoutCell* cell) { m_cellStack.push_back(cell); }
  void PushTable(Layout::CTableLayoutCell* table) { m_tableStack.push_back(table); }
  void Push3DObject(void* object) { m_objects3DStack.push_back(object); }

  Layout::IGroupLayoutCell* GetParentCell() const;
  Layout::CTableLayoutCell* GetParentTable() const;
  void* GetParent3DObject() const;
  GUI::IWidget* GetParentWidget() const;
  GUI::ILightWidget* GetParentLightWidget() const;
  std::uint32_t GetCurrentTextColor() const;
  const Graphics::CSharedFont& GetCurrentFont() const;
  GUI::IWidget* GetPreviousWidget() const { return m_previousWidget; }
  bool IsLightMode() const { return m_state.lightMode; }
  bool IsRoot() const { return m_isRoot; }
  // The elements of widgets, layout cells and 3D objects open around the
  // element being read (the inherited ones included).
  int GetTreeDepth() const { return m_state.depth + m_openDepth; }
  // False for a collection item's handler.
  void SetRoot(bool root) { m_isRoot = root; }

  // Deferred creation of a native widget (or a window such as a tooltip) in
  // the current parent; nothing is queued (a warning) without a parent.
  void QueueOpenWidget(GUI::IChildCreate& widget);
  void QueueOpenWindow(GUI::IChildCreate& window);
  // Queues the openings into target, a list of the enclosing build reached
  // through pending, instead of this handler's own list (a collection item
  // built while the enclosing skin is being built); null: its own list.
  void SetOpenListTarget(ISkinWidgetOpenList* target, std::shared_ptr<CPendingOpenList> pending);
  // The pending list that collections of this parse hand to their items.
  const std::shared_ptr<CPendingOpenList>& GetPendingOpenList() const { return m_pendingOpen; }

  // ISkinWidgetOpenList
  void AddOpenCommand(const void* key, Core::ICommand* command) override;
  void RemoveOpenCommand(const void* key) override;
  int GetOpenCommandCount() const { return static_cast<int>(m_openList.size()); }

  // Connections to model objects named by id attributes: one command for
  // the next linking pass, and one for the skin data that puts the target
  // back on the model's placeholder when the skin is disconnected.
  void ConnectParam(Core::TIConnect<DataModel::Objects::ICaptureParam>& target,
                    const IConstNamedAttributes& attributes, const char* prefix = "");
  void ConnectConstParam(Core::TIConnect<DataModel::Objects::IConstCaptureParam>& target,
                         const IConstNamedAttributes& attributes);
  void ConnectConstCurve(Core::TIConnect<DataModel::Objects::IConstCaptureCurve>& target,
                         const IConstNamedAttributes& attributes, const char* prefix = "");
  void ConnectConstString(Core::TIConnect<DataModel::Objects::IConstCaptureString>& target,
                          const IConstNamedAttributes& attributes);
  void ConnectString(Core::TIConnect<DataModel::Objects::ICaptureString>& target,
                     const IConstNamedAttributes& attributes);
  void ConnectConstSurface(Core::TIConnect<DataModel::Objects::IConstCaptureSurface>& target,
                           const IConstNamedAttributes& attributes);
  void ConnectAction(Core::TIConnect<DataModel::Objects::IConstAction>& target,
                     const IConstNamedAttributes& attributes);

  // Skin images (SkinImages.cpp). A name is a list of parts ("image",
  // "_hover"); the file is found by the parser's lookup, state variants
  // falling back to the base image. LoadImage answers whether the image has
  // transparency; the caller owns the image and the mouse mask it gets
  // (either may be null). The mouse mask is the "_mouse" + "_mask" file's
  // black-and-white picture, else the alpha of a transparent image.
  bool LoadImage(const IConstNamedAttributes& attributes, const CNameParts& parts,
                 std::unique_ptr<Graphics::ISharedImage>& image, std::unique_ptr<Graphics::ISharedBitmap>& mouseMask);
  bool LoadNamedImage(const IConstNamedAttributes& attributes, const char* name,
                      std::unique_ptr<Graphics::ISharedImage>& image,
                      std::unique_ptr<Graphics::ISharedBitmap>& mouseMask);
  // The image of the name into one entry of a catalog (an alpha element for
  // an image with transparency); false, the entry untouched, without one.
  bool LoadImageIntoCatalog(const IConstNamedAttributes& attributes, const CNameParts& parts,
                            Graphics::CImageCatalog& catalog, int index);
  // "image" and its "_disabled", "_hover", "_focus" and "_pushed" variants
  // into the state entries 1, 0, 3, 2 and 4 of the catalog.
  bool LoadStateImages(const IConstNamedAttributes& attributes, Graphics::CImageCatalog& catalog);
  // The budget of the skin's pictures (the enclosing skin's for a collection
  // item); a picture it refuses is reported as an error naming the file, the
  // element and the line, and is left out.
  Graphics::CPictureBudget& GetPictureBudget();

  // -- Layout steps (LayoutElements.cpp) --
  // What an element publishes of its cells, widget and configurations is
  // published by these steps through a CPropertyPublisher, in the
  // element's order; the "Apply" steps only read.
  // A cell's size pair: -1 for a dimension not given.
  struct CFixedSize {
    int width = -1;
    int height = -1;
  };
  // A child's placement options.
  void ReadLayoutOptions(Layout::ILayoutOptions& options, const IConstNamedAttributes& attributes);
  // Internal alignment and display of a group.
  void ReadGroupCellAttributes(Layout::IGroupLayoutCell& cell, const IConstNamedAttributes& attributes);
  // Inserts the cell into the current parent cell (which owns it), reads its
  // placement options there and makes it the current parent (popped by the
  // element's close). The options the parent keeps, null without a parent.
  Layout::ILayoutOptions* AddLayoutCell(Layout::ILayoutCell& cell, const IConstNamedAttributes& attributes);
  // The cell that carries one widget, added to the tree, with its
  // publications; null when a publication failed (the cell then stays in
  // the tree).
  GUI::CWidgetLayoutCell* CreateWidgetLayoutCell(const IConstNamedAttributes& attributes, GUI::IWidget& widget,
                                                 const CFixedSize& size, bool autoWidth, bool autoHeight, bool apply);
  GUI::CLightWidgetLayoutCell* CreateLightWidgetLayoutCell(const IConstNamedAttributes& attributes,
                                                           GUI::ILightWidget& widget, const CFixedSize& size,
                                                           bool autoWidth, bool autoHeight, bool apply);
  // Places a native widget (its window opened when the widgets are built);
  // the skin data takes it over.
  bool AddNativeWidget(GUI::ICreatableWidget* widget, const IConstNamedAttributes& attributes, const CFixedSize& size,
                       bool autoWidth, bool autoHeight);
  // Places the native window that hosts a light widget.
  bool AddLightWidgetAdapter(GUI::CLightWidgetAdapter& adapter, const IConstNamedAttributes& attributes,
                             const CFixedSize& size, bool autoWidth, bool autoHeight, bool apply);
  // COLUMN, ROW, CELL and LAYER_STACK.
  bool OnGroupElement(const IConstNamedAttributes& attributes, int layoutType);
  bool OnTable(const IConstNamedAttributes& attributes);
  bool OnTableRow(const IConstNamedAttributes& attributes);

  // -- Common widget attributes and view configurations (WidgetAttributes.cpp) --
  // The cursor of "cursor" (a system cursor or a file); null, with a
  // warning for a bad one, when there is none. The caller owns it.
  GUI::CCursor* ReadCursor(const IConstNamedAttributes& attributes);
  // Cursor, visibility, focus, enabled state, opacity, buffering; then the
  // widget's "mouse_over", "focus" and "opacity".
  bool ReadLightWidgetAttributes(GUI::ILightWidget& widget, const IConstNamedAttributes& attributes);
  bool ReadNativeWidgetAttributes(GUI::IWidget& widget, const IConstNamedAttributes& attributes);
  // A view configuration's attributes behind the prefix ("positions_count",
  // "response_curve", "reverse", "zoom", "offset", "zoom_positions",
  // "scale"); answers the reverse state reader's result.
  bool ApplyViewConfig(DataModel::Controls::IParamViewerConfig& config, const IConstNamedAttributes& attributes,
                       const char* prefix);
  // The axes (prefix + "x_", prefix + "y_") and "orientation" of a curve
  // view; the axes of a surface view ("x_", "y_", "z_").
  bool ApplyCurveViewConfig(DataModel::Controls::ICurveViewer& view, const IConstNamedAttributes& attributes,
                            const char* prefix);
  bool ApplySurfaceViewConfig(DataModel::Controls::ISurfaceViewer& view, const IConstNamedAttributes& attributes);
  // The above, then their publications.
  bool ReadViewConfig(DataModel::Controls::IParamViewerConfig& config, const IConstNamedAttributes& attributes,
                      const char* prefix);
  bool ReadCurveViewConfig(DataModel::Controls::ICurveViewer& view, const IConstNamedAttributes& attributes,
                           const char* prefix);
  bool ReadSurfaceViewConfig(DataModel::Controls::ISurfaceViewer& view, const IConstNamedAttributes& attributes);
  // A control's configuration, its fine ratio, its published configuration
  // and value; the skin data counts it as a capture source.
  bool ReadControlConfig(DataModel::Controls::CParamControl& control, const IConstNamedAttributes& attributes,
                         const char* prefix);
  // A meter's configuration and its published value (read only).
  bool ReadViewerConfig(DataModel::Controls::IParamViewer& viewer, const IConstNamedAttributes& attributes);
  bool PublishPushedState(DataModel::GUIWidgets::CPushableWidgetState& state, const IConstNamedAttributes& attributes);
  // The common placement of a light widget: a child of the current light
  // parent (the skin data owns it), or hosted in a native adapter.
  bool AddLightWidget(const IConstNamedAttributes& attributes, GUI::ILightWidget* widget, bool mouseSensitive,
                      const CFixedSize& size, bool autoWidth, bool autoHeight, bool apply);
  // Binds a view configuration to the description of the parameter named by
  // prefix + "param_info_id" when the linking pass runs (back to the
  // placeholder's description at disconnection).
  void ConnectParamInfo(DataModel::Controls::CParamViewerConfig& config, const IConstNamedAttributes& attributes,
                        const char* prefix = "");

  ISkinUI& GetSkinUI() { return m_skinUI; }
  ISkinUI* GetParentSkinUI() const { return m_parentSkinUI; }
  ISkinModel& GetSkinModel() { return m_skinUI.GetSkinModel(); }
  CSkinModelFactory& GetModelFactory() { return m_modelFactory; }
  CSkinParser* GetParser() const { return m_parser; }
  Core::IMessageLog* GetLog() const { return m_log; }
  GUI::CResourcesManager* GetResources() const { return m_resources; }
  void Log(int level, const char* text) const;

private:
  class CElementCommand;
  friend class CElementCommand;

  template <class Capture>
  void Connect(Core::TIConnect<Capture>& target, const char* id, Capture& placeholder);
  bool OnElement(const char* name, const IConstNamedAttributes& attributes);
  bool OnElementEnd(ESkinElementClose close);
  bool OnPreElement(const char* name, const IConstNamedAttributes& attributes);
  bool OnLoadFont(const IConstNamedAttributes& attributes);
  // Logs the budget's refusal of a picture, if there was one.
  void ReportRefusedPicture();
  bool OnCollection(const IConstNamedAttributes& attributes) { return m_modelFactory.OpenCollection(attributes, false); }
  bool OnForEach(const IConstNamedAttributes& attributes) { return m_modelFactory.OpenCollection(attributes, true); }
  bool OnCollectionEnd() { return CloseCollection(false); }
  bool OnForEachEnd() { return CloseCollection(true); }
  bool CloseCollection(bool forEach);
  // When this handler owns its open list: cuts the pending list and starts a
  // new one.
  void RenewPendingOpenList();

  CSkinParser* m_parser;
  std::vector<Layout::IGroupLayoutCell*> m_cellStack;
  std::vector<Layout::CTableLayoutCell*> m_tableStack;
  std::vector<void*> m_objects3DStack;
  std::vector<std::pair<GUI::IWidget*, GUI::ILightWidget*>> m_widgetStack;
  std::vector<std::uint32_t> m_textColorStack;
  // A list: the fonts keep their places while others are pushed.
  std::list<Graphics::CSharedFont> m_fontStack;
  GUI::IWidget* m_previousWidget = nullptr;
  GUI::ILightWidget* m_previousLightWidget = nullptr;
  std::list<std::pair<const void*, std::unique_ptr<Core::ICommand>>> m_openList;
  std::shared_ptr<COpenReports> m_openReports = std::make_shared<COpenReports>();
  bool m_ownOpenReports = true;
  // Set to this handler's list while it owns the list (its target is itself).
  std::shared_ptr<CPendingOpenList> m_pendingOpen;
  Core::IMessageLog* m_log;
  GUI::CResourcesManager* m_resources;
  ISkinUI& m_skinUI;
  ISkinUI* m_parentSkinUI;
  CSkinModelFactory m_modelFactory;
  ISkinWidgetOpenList* m_openListTarget = this;
  bool m_isRoot = true;
  CHandlerState m_state;
  // The elements of widgets, layout cells and 3D objects this handler has
  // open.
  int m_openDepth = 0;
};

// Owns the parse of one skin window's SKIN section.
class CSkinUIFactory {
public:
  static constexpr char kPreParsing[] = "Pre-Parsing the model...";
  static constexpr char kParsing[] = "Parsing the skin...";
  static constexpr char kParsingFailed[] = "Fatal error: skin parsing failed";
  // The skin language version this engine reads.
  static constexpr char kEngineVersion[] = "1.8";

  CSkinUIFactory(Core::IMessageLog* log, CSkinParser* parser, ISkinWindow& window, GUI::CResourcesManager* resources);
  CSkinUIFactory(const CSkinUIFactory&) = delete;
  CSkinUIFactory& operator=(const CSkinUIFactory&) = delete;
  ~CSkinUIFactory();

  bool PreParse(const char* file);
  bool Parse(const char* file);
  void ResetState();

  CSkinUIElementsHandler& GetHandler() { return m_handler; }
  // The cell of the window's widget tree that the last parse built (null
  // before; the skin data owns it), the background's cell in it, whether the
  // background follows the window's size, and the background's light widget
  // (null for a native root).
  Layout::CBaseGroupLayoutCell* GetRootCell() const { return m_rootCell; }
  Layout::CBaseGroupLayoutCell* GetBackgroundCell() const { return m_backgroundCell; }
  bool IsBackgroundResizable() const { return m_backgroundResizable; }
  GUI::ILightWidget* GetBackgroundWidget() const { return m_backgroundWidget; }

private:
  bool OnSkin(const IConstNamedAttributes& attributes);
  bool OnSkinEnd();
  void BeginPass();
  Layout::CBaseGroupLayoutCell* CreateWindowlessRootCell();

  Core::IMessageLog* m_log;
  CSkinParser* m_parser;
  bool m_prePassDone = false;
  ISkinWindow& m_window;
  bool m_lightRoot = false;
  bool m_backgroundResizable = false;
  Layout::CBaseGroupLayoutCell* m_rootCell = nullptr;
  Layout::CBaseGroupLayoutCell* m_backgroundCell = nullptr;
  GUI::ILightWidget* m_backgroundWidget = nullptr;
  CSkinUIElementsHandler m_handler;
};

} // namespace Orrin::SkinEngine
