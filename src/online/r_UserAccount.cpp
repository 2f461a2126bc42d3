/*
 * Forwards a friend record's actions by identifier, so the record itself is not changed here;
 * without a database controller `Update` does nothing.
 */
#include "online/r_UserAccount.h"

#include "online/r_DatabaseController.h"
#include "online/r_FriendBehaviour.h"

namespace scramble {

void r_UserAccount::Update() const {
  if (r_DatabaseController* c = r_DatabaseController::instance.get().get()) c->GetStatus(m_UserGUID);
}

void r_UserAccount::Delete() const { r_FriendBehaviour::Delete(m_UserGUID); }

}  // namespace scramble
