/*
 * Tests how objects are made from class and interface ids, and how one object exposes several
 * interfaces by id. A class factory answers for a single pair of ids, and a registry picks the
 * factory for the pair it is given, handing the new object to the caller. The dynamic object keeps
 * a holder for each id, and the holder decides whether the held object is deleted with it. Both
 * the registry and the dynamic object keep the first entry when an id is added twice.
 */
#include "core/DynamicObject.h"
#include "core/ObjectFactory.h"

#include <gtest/gtest.h>

#include <memory>

using namespace Orrin::Runtime;
using Orrin::Core::IVoid;
using Orrin::Core::TOwnership;

namespace {

class IAnimal {
public:
  static constexpr char TypeId[] = "{A0000000-0000-4000-8000-00000000000a}";
  virtual const char* Sound() const = 0;
  virtual ~IAnimal() = default;
};

class IPlant {
public:
  static constexpr char TypeId[] = "{B0000000-0000-4000-8000-00000000000b}";
  virtual ~IPlant() = default;
};

class CDog : public IAnimal {
public:
  static constexpr char TypeId[] = "{D0000000-0000-4000-8000-00000000000d}";
  const char* Sound() const override { return "woof"; }
};

class CCat : public IAnimal {
public:
  static constexpr char TypeId[] = "{C0000000-0000-4000-8000-00000000000c}";
  const char* Sound() const override { return "meow"; }
};

TEST(ObjectFactory, ClassFactoryMakesOnlyItsOwnPair) {
  IObjectFactory& own = TObjectFactory<CDog>::GetInstance();
  // The second parameter fixes which type the untyped result points to. Each result must be cast
  // to exactly that type: CDog* from own, IAnimal* from asAnimal.
  IObjectFactory& asAnimal = TObjectFactory<CDog, IAnimal>::GetInstance();
  EXPECT_EQ(&own, &TObjectFactory<CDog>::GetInstance());

  // The caller owns what Create returns, hence the unique_ptr around each result.
  std::unique_ptr<CDog> dog(static_cast<CDog*>(own.Create(CDog::TypeId)));
  ASSERT_NE(dog, nullptr);
  std::unique_ptr<IAnimal> animal(static_cast<IAnimal*>(asAnimal.Create(CDog::TypeId, IAnimal::TypeId)));
  ASSERT_NE(animal, nullptr);
  EXPECT_STREQ(animal->Sound(), "woof");

  // With a class id alone only the (C, C) factory answers.
  EXPECT_EQ(asAnimal.Create(CDog::TypeId), nullptr);
  EXPECT_EQ(asAnimal.Create(CDog::TypeId, IPlant::TypeId), nullptr);
  EXPECT_EQ(asAnimal.Create(CCat::TypeId, IAnimal::TypeId), nullptr);
  EXPECT_EQ(own.Create(nullptr), nullptr);
}

class Registry : public ::testing::Test {
protected:
  CObjectsFactory registry;
};

TEST_F(Registry, CreatesByClassIdAndInterfaceId) {
  EXPECT_TRUE(RegisterFactory<CDog>(registry));
  // The extra parentheses keep the comma between the template arguments from splitting the macro's
  // argument. The same class is accepted twice because the interface id makes this a different
  // key.
  EXPECT_TRUE((RegisterFactory<CDog, IAnimal>(registry)));

  std::unique_ptr<CDog> dog(static_cast<CDog*>(registry.Create(CDog::TypeId)));
  EXPECT_NE(dog, nullptr);
  std::unique_ptr<IAnimal> animal(CreateObject<IAnimal>(CDog::TypeId, registry));
  ASSERT_NE(animal, nullptr);
  EXPECT_STREQ(animal->Sound(), "woof");
  EXPECT_EQ(registry.Create(CDog::TypeId, IPlant::TypeId), nullptr);
}

TEST_F(Registry, UnknownPairsGiveNull) {
  RegisterFactory<CDog, IAnimal>(registry);
  EXPECT_EQ(registry.Create(CCat::TypeId, IAnimal::TypeId), nullptr);
  // Only the pair with IAnimal was registered, so the class id alone finds nothing.
  EXPECT_EQ(registry.Create(CDog::TypeId), nullptr);
  // Ids are compared as exact text: the same digits with the letters in the other case are a
  // different key.
  EXPECT_EQ(registry.Create("{d0000000-0000-4000-8000-00000000000D}", IAnimal::TypeId), nullptr);
  EXPECT_EQ(registry.Create(CDog::TypeId, "{a0000000-0000-4000-8000-00000000000A}"), nullptr);
  EXPECT_EQ(registry.Create(nullptr, IAnimal::TypeId), nullptr);
  EXPECT_EQ(registry.Create(CDog::TypeId, nullptr), nullptr);
}

// A second registration of one key is refused and the first factory stays.
TEST_F(Registry, DuplicateRegistrationKeepsTheFirst) {
  EXPECT_TRUE(
      RegisterFactory(registry, CDog::TypeId, IAnimal::TypeId, TObjectFactory<CDog, IAnimal>::GetInstance()));
  // This factory makes a cat under the dog's ids, so the sound below would be "meow" if it had
  // replaced the first.
  EXPECT_FALSE(
      RegisterFactory(registry, CDog::TypeId, IAnimal::TypeId, TObjectFactory<CCat, IAnimal>::GetInstance()));
  // The first factory is still asked, so the pair still makes a dog.
  std::unique_ptr<IAnimal> animal(CreateObject<IAnimal>(CDog::TypeId, registry));
  ASSERT_NE(animal, nullptr);
  EXPECT_STREQ(animal->Sound(), "woof");
}

TEST(ObjectFactory, ProcessRegistryIsOne) { EXPECT_EQ(&GetFactoryRegistry(), &GetFactoryRegistry()); }

// Counts live instances so that a test sees which holder deleted what.
class CLiveCounted {
public:
  static constexpr char TypeId[] = "{E0000000-0000-4000-8000-00000000000e}";
  // Shared by all instances, so a test can rely on absolute counts only if everything made earlier
  // is gone.
  static inline int live = 0;
  CLiveCounted() { ++live; }
  virtual ~CLiveCounted() { --live; }
};

TEST(DynamicObject, QueriesInterfacesByTypeId) {
  CDynamicObject object;
  CDog dog;
  // The dog is a local variable, so the object may only refer to it and must not delete it.
  EXPECT_TRUE(object.AddInterface<IAnimal>(&dog));
  EXPECT_EQ(static_cast<IAnimal*>(object.QueryInterface(IAnimal::TypeId)), &dog);
  const CDynamicObject& constObject = object;
  EXPECT_EQ(static_cast<const IAnimal*>(constObject.QueryInterface(IAnimal::TypeId)), &dog);
  EXPECT_EQ(object.QueryInterface(IPlant::TypeId), nullptr);
  EXPECT_STREQ(object.GetTypeInfo().GetName(), "CDynamicObject");
  EXPECT_STREQ(object.GetTypeInfo().GetId(), "{333790A5-1B99-4191-9302-B44A3503D4E4}");
}

TEST(DynamicObject, DuplicateIdDestroysTheNewHolderAndKeepsTheFirst) {
  {
    CDynamicObject object;
    auto first = std::make_unique<TOwnership<CLiveCounted>>(new CLiveCounted());
    // Kept as a plain pointer because the holder is moved away in the next step.
    CLiveCounted* firstObject = first->GetObject();
    EXPECT_TRUE(object.AddInterface(std::move(first), CLiveCounted::TypeId));
    // The refused holder is destroyed together with its new object, so the live count goes from 1
    // to 2 and back to 1.
    EXPECT_FALSE(
        object.AddInterface(std::make_unique<TOwnership<CLiveCounted>>(new CLiveCounted()), CLiveCounted::TypeId));
    EXPECT_EQ(CLiveCounted::live, 1);
    EXPECT_EQ(object.QueryInterface(CLiveCounted::TypeId), firstObject);

    // A non-owning holder leaves its object alone.
    CLiveCounted outside;
    // outside is declared after object and therefore dies first. When object is destroyed, this
    // holder points to something already gone, and the false flag is what keeps it from being
    // deleted again.
    EXPECT_TRUE(object.AddInterface(std::make_unique<TOwnership<CLiveCounted>>(&outside, false), "other"));
    EXPECT_EQ(CLiveCounted::live, 2);
  }
  // The object deleted what its owning holders held, and only that.
  EXPECT_EQ(CLiveCounted::live, 0);
}

} // namespace
