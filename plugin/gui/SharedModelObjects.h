#pragma once
// Objects that one model offers to others. A model file names the objects it
// exposes; another model sees each of them under the offering model's name, a
// dot and the object's id ("S.P"), or under the id alone when the offering
// model has no name.
//
// - The plug-in's models live on the plug-in's worker thread: an instance's
//   model takes the shared model's exposed objects themselves (not owned; the
//   shared model outlives every instance model that refers to them).
// - A skin's model lives on the editor's thread: it gets multi-thread proxies
//   of the exposed parameters, curves, strings and surfaces, which carry
//   values and writes between the two threads through the models' thread
//   invokers. The skin's model owns the proxies; the offering model must
//   outlive it.

#include "SkinEngine/SkinModel.h"

namespace Orrin::Audio::Plugin {

// Adds the shared model's exposed objects to target's dictionary, not owned;
// with an exposure record only the names it uses. True when every add
// succeeded (also when there was nothing to add).
bool ExposeSharedModelObjects(SkinEngine::ISkinModel& target, SkinEngine::ISkinModel& sharedModel,
                              const SkinEngine::ISkinModelExposure* exposure);

// Publishes in target a proxy of each exposed parameter, curve, string and
// surface of the offering model (other kinds are skipped), with the flags the
// exposure record gives (7 without one; a string only when its name is used).
// Both models need a thread invoker. True when every add succeeded.
bool ExposeSharedModelProxies(SkinEngine::ISkinModel& target, SkinEngine::ISkinModel& offering,
                              const SkinEngine::ISkinModelExposure* exposure);

} // namespace Orrin::Audio::Plugin
