#include "AccessibleLink.h"

#include "AccessibleObject.h"

#include <utility>

namespace {

// Handing an object to another process takes COM on this thread. It is
// joined only when a client first asks, so a window nobody reads this way
// costs nothing, and kept for the thread's life: leaving it from a
// thread-local destructor would run at process detach, under the loader
// lock, and the apartment ends with the thread anyway.
void joinComApartment(const TOleEntries &ole) {
  thread_local const HRESULT joined = ole.CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
  (void)joined; // S_FALSE or RPC_E_CHANGED_MODE: already in one, which serves as well
}

} // namespace

bool AsksForClientObject(LPARAM objectId) {
  // A DWORD on the wire: on 64-bit its upper half may be zero or not.
  return static_cast<LONG>(static_cast<DWORD>(objectId)) == OBJID_CLIENT;
}

LRESULT TAccessibleLink::Answer(HWND window, WPARAM wParam, TAccessibleSource &source) {
  const TOleEntries *ole = OleEntries();
  if (ole == nullptr)
    return 0;
  joinComApartment(*ole);
  if (object_ == nullptr)
    object_ = TAccessibleObject::Create(window, source, *ole);
  if (object_ == nullptr)
    return 0;
  // A failure is answered as it is: the client then reports it.
  return ole->LresultFromObject(__uuidof(IAccessible), wParam, static_cast<IAccessible *>(object_));
}

void TAccessibleLink::Disconnect() {
  TAccessibleObject *object = std::exchange(object_, nullptr);
  if (object == nullptr)
    return;
  object->Disconnect();
  // Releases what clients and answers not yet collected hold through COM;
  // a client in this apartment holding the object itself gets
  // RPC_E_DISCONNECTED from every call.
  OleEntries()->CoDisconnectObject(static_cast<IAccessible *>(object), 0);
  object->Release();
}
