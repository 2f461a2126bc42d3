// Each world's copy of the deployment settings (platform/deployment.h).

#include "platform/deployment.h"

#include "runtime/World.h"

namespace scramble {

namespace {

struct DeploymentHolder {
  Deployment settings;
};
const char kHolderKey = 0;

}  // namespace

const Deployment& Deployment::Current() {
  return World::Current().PerWorldValue<DeploymentHolder>(&kHolderKey).settings;
}

void Deployment::Set(Deployment settings) {
  World::Current().PerWorldValue<DeploymentHolder>(&kHolderKey).settings = std::move(settings);
}

}  // namespace scramble
