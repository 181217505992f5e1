#pragma once
// Host-side objects for the component and controller tests, from the test host library.

#include <string>

#include "sdk/base/IPtr.h"
#include "testhost/ComponentHandler.h"
#include "testhost/HostApplication.h"
#include "testhost/HostMessage.h"
#include "testhost/RunLoop.h"

namespace sdktest {

using namespace Kolvarden;

template <class T, class... Args>
IPtr<T> make(Args&&... args) {
  return IPtr<T>::adopt(new T(std::forward<Args>(args)...));
}

// A host message with an id and, when text is given, a "Text" attribute.
inline IPtr<qb::testhost::HostMessage> textMessage(const char* id, const char16_t* text) {
  auto message = make<qb::testhost::HostMessage>();
  message->setMessageID(id);
  if (text) message->getAttributes()->setString("Text", text);
  return message;
}

template <class I, class O>
IPtr<I> queryAs(O* object) {
  I* out = nullptr;
  if (!object || object->queryInterface(I::iid, reinterpret_cast<void**>(&out)) != kResultOk) return {};
  return IPtr<I>::adopt(out);
}

}  // namespace sdktest
