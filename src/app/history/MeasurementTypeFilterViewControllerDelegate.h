#pragma once
// What the filter strip asks and tells its owner: whether a type may be chosen, and the type chosen
// (0: show all, 1..5: the measurement types). Main thread.
class MeasurementTypeFilterViewController;

class MeasurementTypeFilterViewControllerDelegate {
public:
    virtual ~MeasurementTypeFilterViewControllerDelegate() = default;
    virtual bool measurementTypeFilterViewControllerShouldSelectMeasurementType(MeasurementTypeFilterViewController *controller,
                                                                               int type) = 0;
    virtual void measurementTypeFilterViewControllerDidSelectMeasurementType(MeasurementTypeFilterViewController *controller,
                                                                            int type) = 0;
};
