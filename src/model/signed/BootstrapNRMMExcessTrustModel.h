#ifndef KORVANE_MODEL_SIGNED_BOOTSTRAPNRMMEXCESSTRUSTMODEL_H
#define KORVANE_MODEL_SIGNED_BOOTSTRAPNRMMEXCESSTRUSTMODEL_H

#include "model/signed/NRMMExcessTrustModel.h"
#include "random/CounterStream.h"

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
    // The same start with each vertex's class drawn from the stream, one
    // uniform per vertex in vertex order.
    void resetParameters(CounterStream& stream);
};

}  // namespace korvane

#endif
