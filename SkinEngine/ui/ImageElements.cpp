// The skin elements of plain images, group boxes and action buttons:
//   IMAGE                    an image at its own size, tiled ("repeat") or
//                            stretched ("stretch") over the given size;
//   IMAGE_GROUP_BOX          a frame of nine images ("image" + "_top_left",
//                            "_top", ... "_center"), sized by "width" and
//                            "height" or by its layout cell;
//   IMAGE_ACTION_BUTTON      a button drawn from "image" and its state
//                            variants that runs a model action when clicked;
//   INVISIBLE_ACTION_BUTTON  the same without images, sized by "width" and
//                            "height".
// The buttons bind "action" (else "action_id") to a model action when the
// model is linked.

#include <memory>

#include "SkinEngine/ui/ElementSupport.h"
#include "SkinEngine/ui/PropertyPublisher.h"
#include "SkinEngine/ui/SkinElements.h"
#include "SkinEngine/ui/SkinUIFactory.h"
#include "core/Ownership.h"
#include "gui/LightWidgets.h"
#include "widgets/Buttons.h"
#include "widgets/ImageGroupBox.h"

namespace Orrin::SkinEngine {

namespace {

using CFixedSize = CSkinUIElementsHandler::CFixedSize;
using DataModel::Objects::IConstAction;

bool IsTrue(const IConstNamedAttributes& attributes, const char* name) {
  return AttributeEquals(attributes, name, "true");
}

// "width" and "height": -1 when absent or not a number, none below 0.
CFixedSize ReadSize(const IConstNamedAttributes& attributes) {
  return {ReadSizeAttribute(attributes, "width"), ReadSizeAttribute(attributes, "height")};
}

// A dimension of a widget: the natural one when none was read.
int Dimension(int given, int natural) { return given == -1 ? natural : given; }

bool OnImage(CSkinUIElementsHandler& handler, const IConstNamedAttributes& attributes) {
  handler.PushTextAttributes(attributes);
  auto* widget = new GUI::LightWidgets::CBitmapLightWidget();
  Graphics::CImageGraphics& drawer = widget->GetImageGraphics();
  std::unique_ptr<Graphics::ISharedImage> image;
  std::unique_ptr<Graphics::ISharedBitmap> mouseMask;
  const bool alpha = handler.LoadNamedImage(attributes, "image", image, mouseMask);
  if (image) {
    if (alpha)
      drawer.SetAlphaImage(image.get(), mouseMask.get());
    else
      drawer.SetNormalImage(image.get(), mouseMask.get());
  }
  const bool repeat = IsTrue(attributes, "repeat");
  if (repeat)
    drawer.SetMode(Graphics::CImageGraphics::kRepeat);
  if (IsTrue(attributes, "stretch"))
    drawer.SetMode(Graphics::CImageGraphics::kStretch);
  drawer.FitToImage();
  const CFixedSize given = ReadSize(attributes);
  const Graphics::C2DSize natural = drawer.GetSize();
  const CFixedSize size{Dimension(given.width, natural.width), Dimension(given.height, natural.height)};
  widget->SetSize(Graphics::C2DSize(size.width, size.height));
  const bool autoWidth = repeat && !attributes.GetValue("width");
  const bool autoHeight = repeat && !attributes.GetValue("height");
  return handler.AddLightWidget(attributes, widget, false, size, autoWidth, autoHeight, true);
}

// The nine images of a group box's frame: the suffix behind "image" and the
// slot it fills, in loading order.
struct SFrameSlice {
  const char* suffix;
  int slot;
};

using Box = DataModel::GUIWidgets::CImageGroupBoxGraphics;
constexpr SFrameSlice kFrameSlices[] = {
    {"_top_left", Box::kTopLeft},       {"_top", Box::kTop},       {"_top_right", Box::kTopRight},
    {"_left", Box::kLeft},              {"_center", Box::kCenter}, {"_right", Box::kRight},
    {"_bottom_left", Box::kBottomLeft}, {"_bottom", Box::kBottom}, {"_bottom_right", Box::kBottomRight},
};

bool OnImageGroupBox(CSkinUIElementsHandler& handler, const IConstNamedAttributes& attributes) {
  handler.PushTextAttributes(attributes);
  auto* box = new DataModel::GUIWidgets::CGUIImageGroupBox();
  for (const SFrameSlice& slice : kFrameSlices) {
    CNameParts parts;
    parts.Add("image");
    parts.Add(slice.suffix);
    std::unique_ptr<Graphics::ISharedImage> image;
    std::unique_ptr<Graphics::ISharedBitmap> mouseMask;
    const bool alpha = handler.LoadImage(attributes, parts, image, mouseMask);
    if (image)
      box->GetGroupBoxGraphics().SetSliceImage(slice.slot, image.get(), alpha, mouseMask.get());
  }
  const CFixedSize given = ReadSize(attributes);
  const CFixedSize size{given.width < 0 ? 0 : given.width, given.height < 0 ? 0 : given.height};
  const bool hasWidth = attributes.GetValue("width"), hasHeight = attributes.GetValue("height");
  const bool result = handler.AddLightWidget(attributes, box, false, size, !hasWidth, !hasHeight, true);
  if (hasWidth && hasHeight)
    box->SetSize(Graphics::C2DSize(size.width, size.height));
  return result;
}

// Binds an action button's action (the connect command's target).
class CActionConnector : public Core::TIConnect<IConstAction>, public virtual Core::IDestroy {
public:
  explicit CActionConnector(DataModel::GUIWidgets::CActionButtonBase& button) : m_action(button.GetAction()) {}
  void Connect(IConstAction& action) override { m_action.SetPointer(&action); }

private:
  DataModel::GUIWidgets::CActionButtonUserControl::TAction& m_action;
};

// The button over the placeholder action, its connection queued.
void BindAction(CSkinUIElementsHandler& handler, DataModel::GUIWidgets::CActionButtonBase& button,
                const IConstNamedAttributes& attributes) {
  button.GetAction().SetPointer(&handler.GetSkinModel().GetMissingAction());
  auto* connector = new CActionConnector(button);
  handler.GetSkinUI().AddOwnedObject(connector);
  handler.ConnectAction(*connector, attributes);
}

bool OnImageActionButton(CSkinUIElementsHandler& handler, const IConstNamedAttributes& attributes) {
  handler.PushTextAttributes(attributes);
  auto* button = new DataModel::GUIWidgets::CGUIImageActionButton();
  BindAction(handler, *button, attributes);
  DataModel::GUIWidgets::CPushableImageWidgetGraphics& graphics = button->GetImageGraphics();
  bool result = handler.LoadStateImages(attributes, graphics.GetImages().GetCatalog());
  graphics.UpdateSize();
  graphics.Update();
  const Graphics::C2DSize natural = graphics.GetSize();
  button->SetSize(natural);
  result = CPropertyPublisher(handler, attributes).PublishPushed(button->GetPushState()) && result;
  const CFixedSize size{natural.width, natural.height};
  return handler.AddLightWidget(attributes, button, true, size, false, false, true) && result;
}

bool OnInvisibleActionButton(CSkinUIElementsHandler& handler, const IConstNamedAttributes& attributes) {
  handler.PushTextAttributes(attributes);
  auto* button = new DataModel::GUIWidgets::CGUIInvisibleActionButton();
  BindAction(handler, *button, attributes);
  const CFixedSize given = ReadSize(attributes);
  const CFixedSize size{given.width < 0 ? 0 : given.width, given.height < 0 ? 0 : given.height};
  button->SetSize(Graphics::C2DSize(size.width, size.height));
  return handler.AddLightWidget(attributes, button, true, size, !attributes.GetValue("width"),
                                      !attributes.GetValue("height"), true);
}

} // namespace

void RegisterImageElementBuilders() {
  SetSkinElementBuilder("IMAGE", &OnImage);
  SetSkinElementBuilder("IMAGE_GROUP_BOX", &OnImageGroupBox);
  SetSkinElementBuilder("IMAGE_ACTION_BUTTON", &OnImageActionButton);
  SetSkinElementBuilder("INVISIBLE_ACTION_BUTTON", &OnInvisibleActionButton);
}

} // namespace Orrin::SkinEngine
