#include "monetisation/PrivacyOption.h"

#include "monetisation/m_Privacy.h"
#include "platform/ui.h"

namespace scramble {

void PrivacyOption::ShowStored() {
  if (toggle) toggle->SetIsOnWithoutNotify(m_Privacy::StoredAnswer().value_or(false));
}

void PrivacyOption::Start() {
  if (toggle && !bound_) {
    toggle->onValueChanged.AddListener(*this, &PrivacyOption::Changed);
    bound_ = true;
  }
  ShowStored();
}

// The first start's prompt may have been answered since the options were last open.
void PrivacyOption::OnEnable() { ShowStored(); }

void PrivacyOption::Changed(bool on) { m_Privacy::ChangeConsent(on); }

const MethodTable* PrivacyOption::Methods() const {
  static const MethodTable table = MethodTable::Of<PrivacyOption>().Invokable("Changed", &PrivacyOption::Changed);
  return &table;
}

}  // namespace scramble
