/*
 * Ties each image object to one reference of a bitmap holder, released on destruction, and reads
 * size and depth from the bitmap at each call instead of caching them.
 */
#include "graphics/Image.h"

#include "graphics/Bitmap.h"

namespace Orrin::Graphics {

CImage::CImage(Platform::HBITMAP bitmap) : m_holder(new CSharedBitmapHandle(bitmap)) {}

// The holder must not be null, as it is used at once; the added reference balances the Release in
// the destructor.
CImage::CImage(CSharedBitmapHandle* holder) : m_holder(holder) { m_holder->AddRef(); }

CImage::~CImage() { m_holder->Release(); }

Platform::HBITMAP CImage::GetHandle() { return m_holder->GetPayload(); }
Platform::HBITMAP CImage::GetHandle() const { return m_holder->GetPayload(); }
C2DSize CImage::GetSize() const { return GetBitmapSize(m_holder->GetPayload()); }
int CImage::GetBitsPerPixel() const { return GetBitmapBitsPerPixel(m_holder->GetPayload()); }

ISharedImage* CSharedImage::Share() { return new CSharedImage(m_holder); }
ISharedImage* CSharedImage::Share() const { return new CSharedImage(m_holder); }
int CSharedImage::GetShareCount() const { return m_holder->GetUseCount(); }

} // namespace Orrin::Graphics
