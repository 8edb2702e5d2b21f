/*
 * Gives classes a run-time identity that can be looked up by name, and implements the linked list
 * of object pointers. Static registration objects put class records into one map guarded by a
 * mutex, and lookups by name read it under the same lock. Derivation tests do not use the map;
 * they follow the base pointers from record to record. In the list, insertions and removals all
 * end in Link or Unlink, which keep the neighbours, both ends and the count in step.
 */
#include "platform/base/RuntimeClass.h"

#include <cstring>
#include <map>
#include <mutex>
#include <string>

namespace plat {
namespace {

struct ClassRegistry {
    std::mutex mutex;
    // The transparent comparator lets a lookup use a string_view without building a std::string.
    std::map<std::string, CRuntimeClass*, std::less<>> byName;
};

// Constructed on first use, so that registrations from static initialisers of any translation
// unit work, and never destroyed.
ClassRegistry& Registry() {
    static ClassRegistry* registry = new ClassRegistry;
    return *registry;
}

}  // namespace

RuntimeClassRegistration::RuntimeClassRegistration(CRuntimeClass* cls) {
    ClassRegistry& reg = Registry();
    std::lock_guard<std::mutex> lock(reg.mutex);
    reg.byName.emplace(cls->m_lpszClassName, cls);  // the first class of a name keeps it
}

CRuntimeClass* FindRuntimeClass(const char* name) {
    if (name == nullptr) {
        return nullptr;
    }
    ClassRegistry& reg = Registry();
    std::lock_guard<std::mutex> lock(reg.mutex);
    auto it = reg.byName.find(std::string_view(name));
    return it == reg.byName.end() ? nullptr : it->second;
}

}  // namespace plat

CObject* CRuntimeClass::CreateObject() const {
    return m_pfnCreateObject != nullptr ? m_pfnCreateObject() : nullptr;
}

// Records are compared by address, not by class name. A null pBaseClass gives FALSE, since the
// loop ends before null is ever compared.
BOOL CRuntimeClass::IsDerivedFrom(const CRuntimeClass* pBaseClass) const {
    for (const CRuntimeClass* cls = this; cls != nullptr; cls = cls->m_pBaseClass) {
        if (cls == pBaseClass) {
            return TRUE;
        }
    }
    return FALSE;
}

// The null base pointer ends the walk in IsDerivedFrom. The record must be filled before the
// registration below reads its name.
CRuntimeClass CObject::classCObject = {"CObject", int(sizeof(CObject)), nullptr, nullptr};
static const plat::RuntimeClassRegistration qzRuntimeClassRegistration_CObject(&CObject::classCObject);

CRuntimeClass* CObject::GetRuntimeClass() const { return &CObject::classCObject; }

BOOL CObject::IsKindOf(const CRuntimeClass* pClass) const {
    return GetRuntimeClass()->IsDerivedFrom(pClass);
}

IMPLEMENT_DYNAMIC(CObList, CObject)
IMPLEMENT_DYNAMIC(CObArray, CObject)
IMPLEMENT_DYNAMIC(CPtrArray, CObject)

// ---- CObList ----

CObList::CObList(INT_PTR /*nBlockSize*/) {}

CObList::~CObList() { RemoveAll(); }

// A POSITION is the node's address, so a null POSITION and a null node convert into each other.
CObList::Node* CObList::ToNode(POSITION pos) { return reinterpret_cast<Node*>(pos); }

POSITION CObList::ToPos(Node* node) { return reinterpret_cast<POSITION>(node); }

// Inserts a node before `before` (at the tail when nullptr).
CObList::Node* CObList::Link(Node* before, CObject* data) {
    // A missing neighbour means the head or tail pointer is set instead. In an empty list both are
    // missing, so the new node becomes head and tail; in A, B, linking X before B gives prev = A.
    Node* prev = before != nullptr ? before->prev : m_tail;
    Node* node = new Node{before, prev, data};
    (prev != nullptr ? prev->next : m_head) = node;
    (before != nullptr ? before->prev : m_tail) = node;
    ++m_count;
    return node;
}

// Frees the node, so its POSITION and references to its data are invalid afterwards; the object
// pointed to is untouched.
void CObList::Unlink(Node* node) {
    (node->prev != nullptr ? node->prev->next : m_head) = node->next;
    (node->next != nullptr ? node->next->prev : m_tail) = node->prev;
    delete node;
    --m_count;
}

CObject*& CObList::GetHead() {
    assert(m_head != nullptr);
    return m_head->data;
}

CObject* CObList::GetHead() const { return const_cast<CObList*>(this)->GetHead(); }

CObject*& CObList::GetTail() {
    assert(m_tail != nullptr);
    return m_tail->data;
}

CObject* CObList::GetTail() const { return const_cast<CObList*>(this)->GetTail(); }

CObject* CObList::RemoveHead() {
    assert(m_head != nullptr);
    // Read before Unlink deletes the node that holds it.
    CObject* data = m_head->data;
    Unlink(m_head);
    return data;
}

CObject* CObList::RemoveTail() {
    assert(m_tail != nullptr);
    CObject* data = m_tail->data;
    Unlink(m_tail);
    return data;
}

POSITION CObList::AddHead(CObject* newElement) { return ToPos(Link(m_head, newElement)); }

POSITION CObList::AddTail(CObject* newElement) { return ToPos(Link(nullptr, newElement)); }

void CObList::AddHead(CObList* pNewList) {
    // Walk backwards so that the other list keeps its order at our head; count first, the list
    // may be this one.
    const INT_PTR count = pNewList->m_count;
    Node* n = pNewList->m_tail;
    // Adding A, B to itself inserts B, then A, giving A, B, A, B. The count has to stop the loop,
    // because each new head would give the walk another node to visit.
    for (INT_PTR i = 0; i < count; ++i, n = n->prev) {
        AddHead(n->data);
    }
}

void CObList::AddTail(CObList* pNewList) {
    const INT_PTR count = pNewList->m_count;  // the list may be this one
    Node* n = pNewList->m_head;
    for (INT_PTR i = 0; i < count; ++i, n = n->next) {
        AddTail(n->data);
    }
}

void CObList::RemoveAll() {
    while (m_head != nullptr) {
        Unlink(m_head);
    }
}

POSITION CObList::GetHeadPosition() const { return ToPos(m_head); }

POSITION CObList::GetTailPosition() const { return ToPos(m_tail); }

CObject*& CObList::Step(POSITION& pos, bool forward) {
    Node* node = ToNode(pos);
    assert(node != nullptr);
    // The position moves on before the element is returned, so a caller that kept the old POSITION
    // can remove that element and continue.
    pos = ToPos(forward ? node->next : node->prev);
    return node->data;
}

CObject*& CObList::GetNext(POSITION& pos) { return Step(pos, true); }

CObject* CObList::GetNext(POSITION& pos) const { return const_cast<CObList*>(this)->Step(pos, true); }

CObject*& CObList::GetPrev(POSITION& pos) { return Step(pos, false); }

CObject* CObList::GetPrev(POSITION& pos) const { return const_cast<CObList*>(this)->Step(pos, false); }

CObject*& CObList::GetAt(POSITION pos) {
    assert(pos != nullptr);
    return ToNode(pos)->data;
}

CObject* CObList::GetAt(POSITION pos) const { return const_cast<CObList*>(this)->GetAt(pos); }

void CObList::SetAt(POSITION pos, CObject* newElement) {
    assert(pos != nullptr);
    ToNode(pos)->data = newElement;
}

void CObList::RemoveAt(POSITION pos) {
    assert(pos != nullptr);
    Unlink(ToNode(pos));
}

POSITION CObList::InsertBefore(POSITION pos, CObject* newElement) {
    // Null needs its own branch, because Link would take it as an append at the tail.
    return pos == nullptr ? AddHead(newElement) : ToPos(Link(ToNode(pos), newElement));
}

POSITION CObList::InsertAfter(POSITION pos, CObject* newElement) {
    // After the last element next is null, which Link turns into an append.
    return pos == nullptr ? AddTail(newElement) : ToPos(Link(ToNode(pos)->next, newElement));
}

POSITION CObList::Find(CObject* searchValue, POSITION startAfter) const {
    // Passing the previous result as startAfter finds the next duplicate.
    Node* n = startAfter == nullptr ? m_head : ToNode(startAfter)->next;
    for (; n != nullptr; n = n->next) {
        if (n->data == searchValue) {
            return ToPos(n);
        }
    }
    return nullptr;
}

POSITION CObList::FindIndex(INT_PTR nIndex) const {
    if (nIndex < 0 || nIndex >= m_count) {
        return nullptr;
    }
    Node* n = m_head;
    // The range check above guarantees that each step lands on a node; index 2 takes two steps
    // from the head.
    while (nIndex-- > 0) {
        n = n->next;
    }
    return ToPos(n);
}
