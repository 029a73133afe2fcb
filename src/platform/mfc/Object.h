#pragma once
// Run-time class information, for objects made by class (a frame created from its runtime class) and for
// kind tests.
#include "platform/win32/Types.h"

class CObject;

struct CRuntimeClass {
  LPCSTR m_lpszClassName;
  int m_nObjectSize;
  CObject* (*m_pfnCreateObject)();  // null for classes that cannot be made dynamically
  const CRuntimeClass* m_pBaseClass;

  // Null when the class cannot be made dynamically.
  CObject* CreateObject() const;
  bool IsDerivedFrom(const CRuntimeClass* base) const;
};

class CObject {
 public:
  virtual ~CObject() = default;
  virtual const CRuntimeClass* GetRuntimeClass() const;
  bool IsKindOf(const CRuntimeClass* type) const;

  static const CRuntimeClass classCObject;
};

#define RUNTIME_CLASS(className) (&className::class##className)

#define DECLARE_DYNAMIC(className)                        \
 public:                                                  \
  static const CRuntimeClass class##className;            \
  const CRuntimeClass* GetRuntimeClass() const override;

#define DECLARE_DYNCREATE(className) \
  DECLARE_DYNAMIC(className)         \
  static CObject* CreateObject();

#define IMPLEMENT_RUNTIMECLASS_(className, baseClass, create)                                                  \
  const CRuntimeClass className::class##className = {#className, static_cast<int>(sizeof(className)), create, \
                                                     RUNTIME_CLASS(baseClass)};                               \
  const CRuntimeClass* className::GetRuntimeClass() const { return RUNTIME_CLASS(className); }

#define IMPLEMENT_DYNAMIC(className, baseClass) IMPLEMENT_RUNTIMECLASS_(className, baseClass, nullptr)

#define IMPLEMENT_DYNCREATE(className, baseClass)                    \
  CObject* className::CreateObject() { return new className; }      \
  IMPLEMENT_RUNTIMECLASS_(className, baseClass, &className::CreateObject)
