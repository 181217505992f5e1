#pragma once
// Makes the platform implementation objects of the portable kernel-object classes.

class CEventImp;
class CMutexImp;
class CThreadImp;

class CDQFactory {
public:
    virtual ~CDQFactory() = default;
    // Each returns a new object owned by the caller, or null when allocation failed.
    CEventImp* createEventImp();
    CMutexImp* createMutexImp();
    CThreadImp* createThreadImp();
};
