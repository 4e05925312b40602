/*
 * Keeps the named resources and deletes them so that a destructor which looks at the table finds
 * it in a consistent state.
 */
#include "gui/ResourcesManager.h"

namespace Orrin::GUI {

CResourcesManager& CResourcesManager::GetInstance() {
  static CResourcesManager manager;
  return manager;
}

void CResourcesManager::Purge(bool all) {
  m_imageCache.Purge(all);
  // Taken out first: a resource's destructor may look at the table.
  auto resources = std::move(m_namedResources);
  // A moved-from map has unspecified contents, so it is emptied before any destructor runs.
  m_namedResources.clear();
  resources.clear();
}

void CResourcesManager::SetNamedResource(const char* name, Core::IDestroy* resource) {
  if (!name) {
    // Ownership has already passed to the manager, so a resource without a name is deleted, not
    // leaked.
    delete resource;
    return;
  }
  // Holds the replaced resource until the function returns, when the table is already up to date.
  std::unique_ptr<Core::IDestroy> previous;
  auto found = m_namedResources.find(name);
  if (found != m_namedResources.end()) {
    previous = std::move(found->second);
    if (resource)
      found->second.reset(resource);
    else
      m_namedResources.erase(found);
  } else if (resource) {
    m_namedResources.emplace(name, resource);
  }
}

Core::IDestroy* CResourcesManager::GetNamedResource(const char* name) const {
  if (!name)
    return nullptr;
  const auto found = m_namedResources.find(name);
  return found == m_namedResources.end() ? nullptr : found->second.get();
}

} // namespace Orrin::GUI
