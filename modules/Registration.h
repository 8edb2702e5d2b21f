#pragma once
// The module families register their classes with the model's factory here. The program calls
// RegisterModulFamilies once at start-up (before the document builds its prototypes); tests call
// it, or hold a ScopedModulFamilies, before they build modules by type code.

namespace modules {

// Registers every module class of the families built so far; true when
// the factory took every registration.
bool RegisterModulFamilies();
// Takes the registrations back.
void UnregisterModulFamilies();

class ScopedModulFamilies {
public:
    ScopedModulFamilies() { RegisterModulFamilies(); }
    ~ScopedModulFamilies() { UnregisterModulFamilies(); }
    ScopedModulFamilies(const ScopedModulFamilies&) = delete;
    ScopedModulFamilies& operator=(const ScopedModulFamilies&) = delete;
};

}  // namespace modules
