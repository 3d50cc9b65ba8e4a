#ifndef KORVANE_MODEL_SIGNED_BOOTSTRAPNRMMEXCESSTRUSTMODEL_H
#define KORVANE_MODEL_SIGNED_BOOTSTRAPNRMMEXCESSTRUSTMODEL_H

#include "model/signed/NRMMExcessTrustModel.h"

namespace korvane {

// The Newton-Raphson excess-trust model used to refit bootstrap samples. Its
// random start puts every vertex wholly into one class drawn uniformly, instead
// of giving it a soft random row.
class BootstrapNRMMExcessTrustModel : public NRMMExcessTrustModel {
public:
    BootstrapNRMMExcessTrustModel();
    ~BootstrapNRMMExcessTrustModel() override;

    using NRMMExcessTrustModel::resetParameters;
    void resetParameters() override;
};

}  // namespace korvane

#endif
