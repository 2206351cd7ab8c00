/*
 * Keeps the three pointers it is given and never deletes them.
 */
#include "app/core/Session.h"

Session::Session(vorncom::Ecu* calibration, vorncom::IEcuMediator* mediator, wxWindow* parent)
    : m_calibration(calibration), m_mediator(mediator), m_parent(parent) {}

Session::~Session() = default;
