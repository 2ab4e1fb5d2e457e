#include "AccessibleLink.h"

#include "AccessibleObject.h"

#include <objbase.h>

#include <utility>

namespace {

// Handing an object to another process takes COM on this thread. The
// program starts it only when a client first asks, so a window nobody reads
// this way costs nothing; it ends with the thread.
class ComApartment {
public:
  ComApartment() : joined_(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED)) {}
  ComApartment(const ComApartment &) = delete;
  ComApartment &operator=(const ComApartment &) = delete;
  ~ComApartment() {
    if (SUCCEEDED(joined_)) // not when the thread was already in another apartment
      CoUninitialize();
  }

private:
  HRESULT joined_;
};

void JoinComApartment() {
  thread_local ComApartment apartment;
}

} // namespace

bool AsksForClientObject(LPARAM objectId) {
  // A DWORD on the wire: on 64-bit its upper half may be zero or not.
  return static_cast<LONG>(static_cast<DWORD>(objectId)) == OBJID_CLIENT;
}

LRESULT TAccessibleLink::Answer(HWND window, WPARAM wParam, TAccessibleSource &source) {
  JoinComApartment();
  if (object_ == nullptr)
    object_ = TAccessibleObject::Create(window, source);
  if (object_ == nullptr)
    return 0;
  // A failure is answered as it is: the client then reports it.
  return LresultFromObject(__uuidof(IAccessible), wParam, static_cast<IAccessible *>(object_));
}

void TAccessibleLink::Disconnect() {
  TAccessibleObject *object = std::exchange(object_, nullptr);
  if (object == nullptr)
    return;
  object->Disconnect();
  // Releases what clients and answers not yet collected hold through COM;
  // a client in this apartment holding the object itself gets
  // RPC_E_DISCONNECTED from every call.
  CoDisconnectObject(static_cast<IAccessible *>(object), 0);
  object->Release();
}
