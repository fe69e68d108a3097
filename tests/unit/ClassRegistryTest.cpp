// SPDX-License-Identifier: GPL-3.0-or-later
// Classes registered by name and created by name with an owner.
#include <gtest/gtest.h>

#include "support/TestComponents.h"
#include "vcl/ClassRegistry.h"

namespace {

TEST(ClassRegistry, CreatesARegisteredClassByName) {
  RegisterTestClasses();
  RegisterTestClasses();  // again: nothing changes

  EXPECT_EQ(&FindClass("ttestpanel"), &TTestPanel::StaticClassInfo());
  TTestForm* owner = New<TTestForm>(nullptr);
  TComponent* created = FindClass("TTestPanel").Create(owner);

  auto* panel = dynamic_cast<TTestPanel*>(created);
  ASSERT_NE(panel, nullptr);
  EXPECT_TRUE(panel->Constructed);  // AfterConstruction ran
  EXPECT_EQ(panel->Owner(), owner);
  ASSERT_EQ(owner->ComponentCount(), 1);
  EXPECT_EQ(owner->Components(0), created);
  owner->Free();
}

TEST(ClassRegistry, UnknownAndConflictingNamesAreErrors) {
  RegisterTestClasses();
  EXPECT_EQ(GetClass("TNoSuchThing"), nullptr);
  try {
    FindClass("TNoSuchThing");
    FAIL();
  } catch (const EClassNotFound& error) {
    EXPECT_EQ(error.Message(), "Class TNoSuchThing not found");
  }

  static const TClassInfo impostor =
      DescribeClass<TTestPanel, TTestControl>("TTestPanel", [](auto&) {});
  EXPECT_THROW(RegisterClass(impostor), Exception);
  EXPECT_EQ(&FindClass("TTestPanel"), &TTestPanel::StaticClassInfo());

  // A nested object's class has no owner constructor, so it cannot be created by name.
  EXPECT_FALSE(TTestFont::StaticClassInfo().CanCreate());
  EXPECT_THROW(TTestFont::StaticClassInfo().Create(nullptr), Exception);
}

}  // namespace
