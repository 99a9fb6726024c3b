// The client side of ComServer32.dll: COM for one scope of the test, and one object created
// through COM's own lookup of the class.
#pragma once

#include <windows.h>

// COM for the current thread until the end of the scope; the servers it loaded are freed then,
// so that their files can be deleted afterwards.
class ComApartment {
public:
    ComApartment();
    ~ComApartment();
    ComApartment(const ComApartment&) = delete;
    ComApartment& operator=(const ComApartment&) = delete;
};

// CoCreateInstance's result for the class of ComServer32.dll; the object is released at once.
HRESULT CreateComServer32Object();
