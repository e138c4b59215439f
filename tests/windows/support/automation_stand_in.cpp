#include "automation_stand_in.h"

namespace wintest {

using namespace beamlet;

struct AutomationStandIn::Journal {
    AutomationScript script;
    // Raised when a Counted object is built and lowered by its last Release; zero means that
    // clients have returned what they were given.
    int alive = 0;
    std::vector<std::string> releases;
    std::optional<POINT> pointAsked;
};

namespace {

using Journal = AutomationStandIn::Journal;

// Reference counting that writes the object's end into the journal.
template <typename Interface>
class Counted : public Interface {
public:
    Counted(Journal& journal, std::string name) : m_journal(journal), m_name(std::move(name)) {
        ++m_journal.alive;
    }
    virtual ~Counted() = default;

    // Accepts IUnknown and whatever the derived class names in answers(). PlainPattern names
    // nothing, so a request for the value pattern interface on it ends in E_NOINTERFACE; that is
    // how Value::WrongObject works.
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
        if (iid == IID_IUnknown || answers(iid)) {
            *out = this;
            // The pointer handed out carries a reference of its own, which the caller has to
            // release.
            AddRef();
            return S_OK;
        }
        *out = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return ++m_references; }
    ULONG STDMETHODCALLTYPE Release() override {
        // Copied to a local because m_references is gone once the object has deleted itself. The
        // journal entry also has to come before the delete, as it reads m_name.
        const ULONG left = --m_references;
        if (left == 0) {
            --m_journal.alive;
            m_journal.releases.push_back(m_name);
            delete this;
        }
        return left;
    }

protected:
    virtual bool answers(REFIID) const { return false; }
    Journal& m_journal;
    std::string m_name;

private:
    // Starts at one, the reference of whoever called new; no AddRef is needed before passing a new
    // object to a caller. It is a plain integer, so AddRef and Release are expected on one thread
    // at a time.
    ULONG m_references = 1;
};

// A pattern the probe only asks to exist.
class PlainPattern : public Counted<IUnknown> {
public:
    using Counted::Counted;
};

// Scripts only the read-only flag. Reading or writing the text fails with E_NOTIMPL, so a caller
// that tried it would get an error and not made-up content.
class ValuePattern : public Counted<IUIAutomationValuePattern> {
public:
    ValuePattern(Journal& journal, std::string name, bool readOnly)
        : Counted(journal, std::move(name)), m_readOnly(readOnly) {}

    HRESULT STDMETHODCALLTYPE SetValue(BSTR) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE get_CurrentValue(BSTR*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE get_CurrentIsReadOnly(BOOL* readOnly) override {
        *readOnly = m_readOnly;
        return S_OK;
    }

private:
    bool answers(REFIID iid) const override { return iid == kIidIUIAutomationValuePattern; }
    bool m_readOnly;
};

// Keeps its own copy of the script and answers from it for the control type and the current
// patterns. The remaining methods report E_NOTIMPL, so a client that starts to use one needs an
// implementation here first.
class Element : public Counted<IUIAutomationElement> {
public:
    Element(Journal& journal, std::string name, ElementScript script)
        : Counted(journal, std::move(name)), m_script(script) {}

    HRESULT STDMETHODCALLTYPE get_CurrentControlType(int* type) override {
        *type = m_script.controlType;
        return S_OK;
    }
    // Like the system: S_OK and no object for a pattern the element lacks.
    HRESULT STDMETHODCALLTYPE GetCurrentPattern(int id, IUnknown** pattern) override {
        *pattern = nullptr;
        using Value = ElementScript::Value;
        // A request makes a new object with one reference, owned by the caller, so asking twice
        // leads to two journal entries. For an element named "focused", both WrongObject and the
        // real value pattern are recorded as "focused value"; they differ only in what
        // QueryInterface accepts.
        if (id == kValuePatternId && m_script.value != Value::None) {
            if (m_script.value == Value::WrongObject)
                *pattern = new PlainPattern(m_journal, m_name + " value");
            else
                *pattern = new ValuePattern(m_journal, m_name + " value",
                                            m_script.value == Value::ReadOnly);
        }
        if (id == kTextPatternId && m_script.text)
            *pattern = new PlainPattern(m_journal, m_name + " text");
        return S_OK;
    }

    HRESULT STDMETHODCALLTYPE SetFocus() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetRuntimeId(void**) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE FindFirst(int, void*, void**) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE FindAll(int, void*, void**) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE FindFirstBuildCache(int, void*, void*, void**) override {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE FindAllBuildCache(int, void*, void*, void**) override {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE BuildUpdatedCache(void*, void**) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetCurrentPropertyValue(int, void*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetCurrentPropertyValueEx(int, BOOL, void*) override {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE GetCachedPropertyValue(int, void*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetCachedPropertyValueEx(int, BOOL, void*) override {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE GetCurrentPatternAs(int, REFIID, void**) override {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE GetCachedPatternAs(int, REFIID, void**) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetCachedPattern(int, IUnknown**) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetCachedParent(void**) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetCachedChildren(void**) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE get_CurrentProcessId(int*) override { return E_NOTIMPL; }

private:
    bool answers(REFIID iid) const override { return iid == kIidIUIAutomationElement; }
    ElementScript m_script;
};

class Automation : public Counted<IUIAutomation> {
public:
    using Counted::Counted;

    HRESULT STDMETHODCALLTYPE GetFocusedElement(IUIAutomationElement** element) override {
        return hand(m_journal.script.focused, "focused", element);
    }
    HRESULT STDMETHODCALLTYPE ElementFromPoint(POINT point,
                                               IUIAutomationElement** element) override {
        // Noted before the script is consulted, so a test can read the point even when the call
        // fails for want of an element.
        m_journal.pointAsked = point;
        return hand(m_journal.script.underPointer, "under pointer", element);
    }

    HRESULT STDMETHODCALLTYPE CompareElements(void*, void*, BOOL*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE CompareRuntimeIds(void*, void*, BOOL*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetRootElement(void**) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE ElementFromHandle(HWND, void**) override { return E_NOTIMPL; }

private:
    bool answers(REFIID iid) const override { return iid == kIidIUIAutomation; }

    // Passes the new element's first reference straight to the caller. An absent script gives null
    // with E_FAIL, unlike a missing pattern, which gives null with S_OK.
    HRESULT hand(const std::optional<ElementScript>& script, const char* name,
                 IUIAutomationElement** element) {
        *element = script ? new Element(m_journal, name, *script) : nullptr;
        return script ? S_OK : E_FAIL;
    }
};

class Factory final : public IClassFactory {
public:
    explicit Factory(Journal& journal) : m_journal(journal) {}

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
        if (iid == IID_IUnknown || iid == IID_IClassFactory) {
            *out = this;
            // No AddRef here, since the count of this class is fixed and Release never deletes.
            return S_OK;
        }
        *out = nullptr;
        return E_NOINTERFACE;
    }
    // Lives as long as the stand-in; COM's references need no count.
    ULONG STDMETHODCALLTYPE AddRef() override { return 2; }
    ULONG STDMETHODCALLTYPE Release() override { return 1; }

    HRESULT STDMETHODCALLTYPE CreateInstance(IUnknown* outer, REFIID iid, void** out) override {
        *out = nullptr;
        if (outer) return CLASS_E_NOAGGREGATION;
        // The object starts with one reference. If QueryInterface succeeds the count goes to two,
        // and the Release below brings it back to one, the caller's. If the interface is unknown,
        // that same Release destroys the object, and "automation" enters the journal although the
        // caller got nothing.
        auto* automation = new Automation(m_journal, "automation");
        const HRESULT result = automation->QueryInterface(iid, out);
        automation->Release();
        return result;
    }
    HRESULT STDMETHODCALLTYPE LockServer(BOOL) override { return S_OK; }

private:
    Journal& m_journal;
};

}  // namespace

AutomationStandIn::AutomationStandIn(const AutomationScript& script)
    : m_journal(new Journal{script, 0, {}, {}}), m_factory(new Factory(*m_journal)) {
    // COM must already be initialised on this thread, as nothing here does it. REGCLS_MULTIPLEUSE
    // lets the one factory serve repeated creations. On failure the cookie is zero, which makes
    // registered() false and keeps the destructor from revoking.
    if (FAILED(CoRegisterClassObject(kClsidCUIAutomation, m_factory, CLSCTX_INPROC_SERVER,
                                     REGCLS_MULTIPLEUSE, &m_cookie)))
        m_cookie = 0;
}

// The order matters: COM drops its hold on the factory first, then the factory goes, and last the
// journal it refers to.
AutomationStandIn::~AutomationStandIn() {
    if (m_cookie) CoRevokeClassObject(m_cookie);
    // Deleted as the concrete type, because IClassFactory has no virtual destructor.
    delete static_cast<Factory*>(m_factory);
    delete m_journal;
}

int AutomationStandIn::alive() const {
    return m_journal->alive;
}

const std::vector<std::string>& AutomationStandIn::releases() const {
    return m_journal->releases;
}

std::optional<POINT> AutomationStandIn::pointAsked() const {
    return m_journal->pointAsked;
}

// Leaves the script and the alive count as they are, so objects still held stay counted and are
// recorded when they go.
void AutomationStandIn::clearJournal() {
    m_journal->releases.clear();
    m_journal->pointAsked.reset();
}

}  // namespace wintest
