/*
 * Checks the run-time class records that the DECLARE and IMPLEMENT macros attach to CObject
 * classes, and the pointer containers built on CObject. A small animal hierarchy is asked for
 * names, sizes and base classes, looked up by name and created from its record. The list tests
 * then use named objects, walking a CObList in both directions so that a broken link either way
 * shows up as a wrong string.
 */
#include "platform/base/RuntimeClass.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

namespace {

// DECLARE_DYNAMIC gives a class its name and its place in the hierarchy. The DYNCREATE form, used
// by CDog and CPuppy, also lets CreateObject() build one.
class CAnimal : public CObject {
    DECLARE_DYNAMIC(CAnimal)
public:
    int legs = 4;
};

class CDog : public CAnimal {
    DECLARE_DYNCREATE(CDog)
public:
    const char* sound = "woof";
};

class CPuppy : public CDog {
    DECLARE_DYNCREATE(CPuppy)
};

class CCat : public CAnimal {
    DECLARE_DYNAMIC(CCat)
};

// The second argument becomes m_pBaseClass, the link IsKindOf follows upwards, so it has to name
// the real C++ base.
IMPLEMENT_DYNAMIC(CAnimal, CObject)
IMPLEMENT_DYNCREATE(CDog, CAnimal)
IMPLEMENT_DYNCREATE(CPuppy, CDog)
IMPLEMENT_DYNAMIC(CCat, CAnimal)

TEST(RuntimeClass, ClassNameAndSizeAtRunTime) {
    // Held as a CObject on purpose: the record must come from the object's real class, not from
    // the pointer's type.
    const std::unique_ptr<CObject> obj = std::make_unique<CPuppy>();
    EXPECT_STREQ(obj->GetRuntimeClass()->m_lpszClassName, "CPuppy");
    EXPECT_EQ(obj->GetRuntimeClass()->m_nObjectSize, int(sizeof(CPuppy)));
    EXPECT_EQ(obj->GetRuntimeClass()->m_pBaseClass, RUNTIME_CLASS(CDog));
    EXPECT_STREQ(CObject().GetRuntimeClass()->m_lpszClassName, "CObject");
}

TEST(RuntimeClass, IsKindOfFollowsTheBaseClasses) {
    CPuppy puppy;
    CDog dog;
    CCat cat;
    EXPECT_TRUE(puppy.IsKindOf(RUNTIME_CLASS(CPuppy)));
    EXPECT_TRUE(puppy.IsKindOf(RUNTIME_CLASS(CDog)));
    EXPECT_TRUE(puppy.IsKindOf(RUNTIME_CLASS(CAnimal)));
    EXPECT_TRUE(puppy.IsKindOf(RUNTIME_CLASS(CObject)));
    EXPECT_FALSE(dog.IsKindOf(RUNTIME_CLASS(CPuppy)));
    EXPECT_FALSE(cat.IsKindOf(RUNTIME_CLASS(CDog)));
    EXPECT_TRUE(RUNTIME_CLASS(CPuppy)->IsDerivedFrom(RUNTIME_CLASS(CAnimal)));
    EXPECT_FALSE(RUNTIME_CLASS(CAnimal)->IsDerivedFrom(RUNTIME_CLASS(CPuppy)));
}

TEST(RuntimeClass, FindByNameAndCreate) {
    EXPECT_EQ(plat::FindRuntimeClass("CDog"), RUNTIME_CLASS(CDog));
    EXPECT_EQ(plat::FindRuntimeClass("CCat"), RUNTIME_CLASS(CCat));
    EXPECT_EQ(plat::FindRuntimeClass("CObList"), RUNTIME_CLASS(CObList));
    EXPECT_EQ(plat::FindRuntimeClass("CObject"), RUNTIME_CLASS(CObject));
    // An unknown name and a null name both answer null.
    EXPECT_EQ(plat::FindRuntimeClass("CHorse"), nullptr);
    EXPECT_EQ(plat::FindRuntimeClass(nullptr), nullptr);

    // CreateObject() hands over a new object that the caller must delete, hence the unique_ptr.
    const std::unique_ptr<CObject> created(plat::FindRuntimeClass("CPuppy")->CreateObject());
    ASSERT_NE(created, nullptr);
    EXPECT_TRUE(created->IsKindOf(RUNTIME_CLASS(CPuppy)));
    // Reading the member initializer's value shows that the constructor ran.
    EXPECT_STREQ(static_cast<CDog*>(created.get())->sound, "woof");
    EXPECT_EQ(RUNTIME_CLASS(CCat)->CreateObject(), nullptr);  // not DYNCREATE
}

// A list of plain objects with a name, for checking order.
struct Named : CObject {
    explicit Named(const char* n) : name(n) {}
    const char* name;
};

// GetNext answers the element at pos and moves pos on, to null after the last one, so the loop
// needs no step of its own. The cast is valid because these lists hold nothing but Named objects.
std::string Forward(const CObList& list) {
    std::string out;
    for (POSITION pos = list.GetHeadPosition(); pos != nullptr;) {
        out += static_cast<Named*>(list.GetNext(pos))->name;
    }
    return out;
}

std::string Backward(const CObList& list) {
    std::string out;
    for (POSITION pos = list.GetTailPosition(); pos != nullptr;) {
        out += static_cast<Named*>(list.GetPrev(pos))->name;
    }
    return out;
}

class ObListTest : public ::testing::Test {
protected:
    // The list stores pointers to these members. They are declared before it and so outlive it.
    Named a{"a"}, b{"b"}, c{"c"}, x{"x"}, y{"y"}, z{"z"};
    CObList list;
};

TEST_F(ObListTest, PositionsSurviveInsertsAndRemovals) {
    const POSITION posA = list.AddTail(&a);
    const POSITION posB = list.AddTail(&b);
    const POSITION posC = list.AddTail(&c);
    // The order goes abc, axbc, axbyc, xbyc, zxbyc and, after RemoveTail, zxby. posB keeps
    // pointing at b throughout.
    list.InsertBefore(posB, &x);
    list.InsertAfter(posB, &y);
    list.RemoveAt(posA);
    list.AddHead(&z);
    EXPECT_EQ(list.RemoveTail(), &c);
    (void)posC;
    EXPECT_EQ(list.GetAt(posB), &b);
    EXPECT_EQ(Forward(list), "zxby");
    EXPECT_EQ(Backward(list), "ybxz");
    EXPECT_EQ(list.GetCount(), 4);

    // SetAt exchanges the element and leaves the position where it is.
    list.SetAt(posB, &c);
    EXPECT_EQ(Forward(list), "zxcy");
    EXPECT_EQ(list.RemoveHead(), &z);
    EXPECT_EQ(list.GetHead(), &x);
    EXPECT_EQ(list.GetTail(), &y);
}

TEST_F(ObListTest, InsertAtTheEndsWithANullPosition) {
    list.AddTail(&b);
    // A null position means the end of the list on that side: before null is the head, after null
    // is the tail.
    list.InsertBefore(nullptr, &a);
    list.InsertAfter(nullptr, &c);
    EXPECT_EQ(Forward(list), "abc");
    // The elements are added, not the list object. Copying has to stop at the old end, or it would
    // chase its own additions; the count goes from 3 to 6 to 12.
    list.AddTail(&list);  // a list appended to itself
    EXPECT_EQ(Forward(list), "abcabc");
    list.AddHead(&list);
    EXPECT_EQ(Forward(list), "abcabcabcabc");
    EXPECT_EQ(Backward(list), "cbacbacbacba");
}

TEST_F(ObListTest, FindAndFindIndex) {
    list.AddTail(&a);
    list.AddTail(&b);
    list.AddTail(&a);
    const POSITION first = list.Find(&a);
    ASSERT_NE(first, nullptr);
    // The search begins after the given position, so passing the last hit finds the next
    // duplicate.
    const POSITION second = list.Find(&a, first);
    ASSERT_NE(second, nullptr);
    EXPECT_NE(first, second);
    EXPECT_EQ(list.Find(&a, second), nullptr);
    EXPECT_EQ(list.Find(&z), nullptr);
    EXPECT_EQ(list.FindIndex(1), list.Find(&b));
    // Indexes start at 0, so with three elements 3 is already outside.
    EXPECT_EQ(list.FindIndex(3), nullptr);
    EXPECT_EQ(list.FindIndex(-1), nullptr);
    list.RemoveAll();
    EXPECT_TRUE(list.IsEmpty());
    EXPECT_EQ(list.GetHeadPosition(), nullptr);
}

TEST(TypedPtrList, BothSpellingsHoldTypedPointers) {
    CDog d1, d2;
    CTypedPtrList<CDog> dogs;
    CTypedPtrList<CObList, CDog*> moreDogs;
    dogs.AddTail(&d1);
    dogs.AddHead(&d2);
    moreDogs.AddTail(&d1);
    POSITION pos = dogs.GetHeadPosition();
    CDog* first = dogs.GetNext(pos);
    EXPECT_EQ(first, &d2);
    // GetNext has moved pos to the second element.
    EXPECT_EQ(dogs.GetAt(pos), &d1);
    EXPECT_EQ(moreDogs.GetHead()->sound, d1.sound);
    CObList& untyped = dogs;  // usable where a CObList is expected
    EXPECT_EQ(untyped.GetCount(), 2);
    EXPECT_TRUE(dogs.IsKindOf(RUNTIME_CLASS(CObList)));
}

TEST(ObArray, HoldsObjectPointers) {
    CDog d;
    CCat c;
    CObArray arr;
    arr.Add(&d);
    // The array grows from one element to three, and the skipped slot 1 is filled with null.
    arr.SetAtGrow(2, &c);
    EXPECT_EQ(arr.GetSize(), 3);
    EXPECT_EQ(arr[1], nullptr);
    EXPECT_EQ(arr.GetAt(2), &c);
    arr.RemoveAt(1);
    // Removing slot 1 moves the later elements down by one.
    EXPECT_EQ(arr[1], &c);
    CPtrArray ptrs;
    ptrs.Add(&d);
    EXPECT_EQ(ptrs[0], &d);
}

}  // namespace
