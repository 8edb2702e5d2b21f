#pragma once
// Run-time class information (class name, base class, creation by name) and the pointer
// containers the object model is built on: CObList with stable POSITIONs, its typed form, and
// the simple arrays.

#include "platform/base/Types.h"

#include <algorithm>
#include <cassert>
#include <type_traits>
#include <vector>

class CObject;

struct CRuntimeClass {
    const char* m_lpszClassName;
    int m_nObjectSize;
    CRuntimeClass* m_pBaseClass;      // nullptr for CObject
    CObject* (*m_pfnCreateObject)();  // nullptr unless the class is DYNCREATE

    // A new object of the class, or nullptr when the class cannot be created by name.
    CObject* CreateObject() const;
    // TRUE when this class is pBaseClass or derives from it.
    BOOL IsDerivedFrom(const CRuntimeClass* pBaseClass) const;
};

namespace plat {

// The class of that name registered by IMPLEMENT_DYNAMIC/IMPLEMENT_DYNCREATE, or nullptr.
// A class lives in the program only when its object file is linked in.
CRuntimeClass* FindRuntimeClass(const char* name);

// Used by the IMPLEMENT_ macros to make a class findable by name.
struct RuntimeClassRegistration {
    explicit RuntimeClassRegistration(CRuntimeClass* cls);
};

}  // namespace plat

#define RUNTIME_CLASS(cls) (&cls::class##cls)

#define DECLARE_DYNAMIC(cls)         \
public:                              \
    static CRuntimeClass class##cls; \
    CRuntimeClass* GetRuntimeClass() const override;

#define DECLARE_DYNCREATE(cls) \
    DECLARE_DYNAMIC(cls)       \
    static CObject* CreateObject();

#define DECLARE_SERIAL(cls) DECLARE_DYNCREATE(cls)

#define QZ_IMPLEMENT_RUNTIMECLASS(cls, base, create)                                       \
    CRuntimeClass cls::class##cls = {#cls, int(sizeof(cls)), RUNTIME_CLASS(base), create}; \
    CRuntimeClass* cls::GetRuntimeClass() const { return RUNTIME_CLASS(cls); }             \
    static const plat::RuntimeClassRegistration qzRuntimeClassRegistration_##cls(RUNTIME_CLASS(cls));

#define IMPLEMENT_DYNAMIC(cls, base) QZ_IMPLEMENT_RUNTIMECLASS(cls, base, nullptr)

#define IMPLEMENT_DYNCREATE(cls, base)               \
    CObject* cls::CreateObject() { return new cls; } \
    QZ_IMPLEMENT_RUNTIMECLASS(cls, base, cls::CreateObject)

#define IMPLEMENT_SERIAL(cls, base, schema) IMPLEMENT_DYNCREATE(cls, base)

class CObject {
public:
    static CRuntimeClass classCObject;

    CObject() = default;
    virtual ~CObject() = default;

    virtual CRuntimeClass* GetRuntimeClass() const;
    BOOL IsKindOf(const CRuntimeClass* pClass) const;

protected:
    CObject(const CObject&) = default;
    CObject& operator=(const CObject&) = default;
};

// Doubly linked list of CObject pointers. A POSITION names one element and stays valid until
// that element is removed, whatever else is inserted or removed. The list never deletes the
// objects it points to.
class CObList : public CObject {
    DECLARE_DYNAMIC(CObList)
public:
    explicit CObList(INT_PTR nBlockSize = 10);
    ~CObList() override;
    CObList(const CObList&) = delete;
    CObList& operator=(const CObList&) = delete;

    INT_PTR GetCount() const { return m_count; }
    INT_PTR GetSize() const { return m_count; }
    BOOL IsEmpty() const { return m_count == 0; }

    CObject*& GetHead();
    CObject* GetHead() const;
    CObject*& GetTail();
    CObject* GetTail() const;
    CObject* RemoveHead();
    CObject* RemoveTail();

    POSITION AddHead(CObject* newElement);
    POSITION AddTail(CObject* newElement);
    void AddHead(CObList* pNewList);
    void AddTail(CObList* pNewList);
    void RemoveAll();

    POSITION GetHeadPosition() const;
    POSITION GetTailPosition() const;
    // Return the element at pos and move pos to the next (previous) one, nullptr at the end.
    CObject*& GetNext(POSITION& pos);
    CObject* GetNext(POSITION& pos) const;
    CObject*& GetPrev(POSITION& pos);
    CObject* GetPrev(POSITION& pos) const;

    CObject*& GetAt(POSITION pos);
    CObject* GetAt(POSITION pos) const;
    void SetAt(POSITION pos, CObject* newElement);
    void RemoveAt(POSITION pos);
    // A null pos inserts at the head (InsertBefore) or the tail (InsertAfter).
    POSITION InsertBefore(POSITION pos, CObject* newElement);
    POSITION InsertAfter(POSITION pos, CObject* newElement);

    // Searches from the element after startAfter (from the head when nullptr).
    POSITION Find(CObject* searchValue, POSITION startAfter = nullptr) const;
    // Position of the zero-based index, nullptr when out of range.
    POSITION FindIndex(INT_PTR nIndex) const;

private:
    struct Node {
        Node* next;
        Node* prev;
        CObject* data;
    };
    static Node* ToNode(POSITION pos);
    static POSITION ToPos(Node* node);
    Node* Link(Node* before, CObject* data);
    void Unlink(Node* node);
    CObject*& Step(POSITION& pos, bool forward);

    Node* m_head = nullptr;
    Node* m_tail = nullptr;
    INT_PTR m_count = 0;
};

// Typed view of CObList. Both spellings work: CTypedPtrList<CModul> and
// CTypedPtrList<CObList, CModul*> hold CModul pointers.
template <class A, class B = void>
class CTypedPtrList : public std::conditional_t<std::is_void_v<B>, CObList, A> {
    using Base = std::conditional_t<std::is_void_v<B>, CObList, A>;
    using T = std::conditional_t<std::is_void_v<B>, A*, B>;
    static T Cast(CObject* p) { return static_cast<T>(p); }

public:
    using Base::Base;

    T GetHead() const { return Cast(Base::GetHead()); }
    T GetTail() const { return Cast(Base::GetTail()); }
    T RemoveHead() { return Cast(Base::RemoveHead()); }
    T RemoveTail() { return Cast(Base::RemoveTail()); }
    POSITION AddHead(T p) { return Base::AddHead(p); }
    POSITION AddTail(T p) { return Base::AddTail(p); }
    T GetNext(POSITION& pos) const { return Cast(Base::GetNext(pos)); }
    T GetPrev(POSITION& pos) const { return Cast(Base::GetPrev(pos)); }
    T GetAt(POSITION pos) const { return Cast(Base::GetAt(pos)); }
    void SetAt(POSITION pos, T p) { Base::SetAt(pos, p); }
    POSITION InsertBefore(POSITION pos, T p) { return Base::InsertBefore(pos, p); }
    POSITION InsertAfter(POSITION pos, T p) { return Base::InsertAfter(pos, p); }
    POSITION Find(T p, POSITION startAfter = nullptr) const { return Base::Find(p, startAfter); }
};

namespace plat {

// Growable array behind CObArray, CPtrArray and CStringArray. Indexes are checked by
// assertions; SetAtGrow and InsertAt grow the array as needed.
template <class E>
class ArrayOf : public CObject {
public:
    ArrayOf() = default;
    ArrayOf(const ArrayOf&) = default;
    ArrayOf& operator=(const ArrayOf&) = default;

    INT_PTR GetSize() const { return INT_PTR(m_items.size()); }
    INT_PTR GetCount() const { return INT_PTR(m_items.size()); }
    INT_PTR GetUpperBound() const { return INT_PTR(m_items.size()) - 1; }
    BOOL IsEmpty() const { return m_items.empty(); }
    void SetSize(INT_PTR nNewSize, INT_PTR /*nGrowBy*/ = -1) {
        assert(nNewSize >= 0);
        m_items.resize(size_t(nNewSize < 0 ? 0 : nNewSize));
    }

    const E& GetAt(INT_PTR i) const { return m_items[Checked(i)]; }
    E& GetAt(INT_PTR i) { return m_items[Checked(i)]; }
    E& ElementAt(INT_PTR i) { return m_items[Checked(i)]; }
    void SetAt(INT_PTR i, const E& e) { m_items[Checked(i)] = e; }
    void SetAtGrow(INT_PTR i, const E& e) {
        assert(i >= 0);
        if (size_t(i) >= m_items.size()) {
            m_items.resize(size_t(i) + 1);
        }
        m_items[size_t(i)] = e;
    }
    const E& operator[](INT_PTR i) const { return m_items[Checked(i)]; }
    E& operator[](INT_PTR i) { return m_items[Checked(i)]; }
    E* GetData() { return m_items.data(); }
    const E* GetData() const { return m_items.data(); }

    INT_PTR Add(const E& e) {
        m_items.push_back(e);
        return INT_PTR(m_items.size()) - 1;
    }
    // Index of the first appended element.
    INT_PTR Append(const ArrayOf& other) {
        const INT_PTR first = GetSize();
        m_items.insert(m_items.end(), other.m_items.begin(), other.m_items.end());
        return first;
    }
    void Copy(const ArrayOf& other) {
        if (this != &other) m_items = other.m_items;
    }
    void InsertAt(INT_PTR i, const E& e, INT_PTR nCount = 1) {
        assert(i >= 0 && nCount >= 0);
        if (size_t(i) > m_items.size()) {
            m_items.resize(size_t(i));
        }
        m_items.insert(m_items.begin() + i, size_t(nCount), e);
    }
    void RemoveAt(INT_PTR i, INT_PTR nCount = 1) {
        assert(i >= 0 && nCount >= 0 && size_t(i + nCount) <= m_items.size());
        const size_t first = std::min(size_t(i), m_items.size());
        const size_t last = std::min(first + size_t(nCount), m_items.size());
        m_items.erase(m_items.begin() + first, m_items.begin() + last);
    }
    void RemoveAll() { m_items.clear(); }

    auto begin() { return m_items.begin(); }
    auto end() { return m_items.end(); }
    auto begin() const { return m_items.begin(); }
    auto end() const { return m_items.end(); }

private:
    size_t Checked(INT_PTR i) const {
        assert(i >= 0 && size_t(i) < m_items.size());
        return size_t(i);
    }
    std::vector<E> m_items;
};

}  // namespace plat

class CObArray : public plat::ArrayOf<CObject*> {
    DECLARE_DYNAMIC(CObArray)
};

class CPtrArray : public plat::ArrayOf<void*> {
    DECLARE_DYNAMIC(CPtrArray)
};
