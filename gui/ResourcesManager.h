#pragma once
// The process-wide owner of the skins' resources: the picture cache (the
// graphics library's resources manager) and a table of named resources. A
// skin window purges it when it unloads a skin and when it is destroyed
// (keeping the pictures someone still holds); at exit everything goes.
//
// GUI thread only: no lock.

#include <memory>
#include <string>
#include <unordered_map>

#include "core/Ownership.h"
#include "graphics/GraphicResources.h"

namespace Orrin::GUI {

class CResourcesManager {
public:
  // Made on first use; destroyed at exit.
  static CResourcesManager& GetInstance();

  CResourcesManager() = default;
  CResourcesManager(const CResourcesManager&) = delete;
  CResourcesManager& operator=(const CResourcesManager&) = delete;
  // Purge(true), then the picture cache goes.
  virtual ~CResourcesManager() { Purge(true); }

  // Purges the picture cache (all, or the pictures nobody else holds), then
  // deletes every named resource.
  void Purge(bool all);

  // The picture cache the skins load their pictures through.
  Graphics::CGraphicResourcesManager& GetImageCache() { return m_imageCache; }

  // Stores an owned resource under a name (a resource stored before under
  // that name is deleted); null removes the name.
  void SetNamedResource(const char* name, Core::IDestroy* resource);
  // Null when there is none.
  Core::IDestroy* GetNamedResource(const char* name) const;
  int GetNamedResourceCount() const { return int(m_namedResources.size()); }

private:
  std::unordered_map<std::string, std::unique_ptr<Core::IDestroy>> m_namedResources;
  Graphics::CGraphicResourcesManager m_imageCache;
};

} // namespace Orrin::GUI
