// The instrument's editor as the LV2 plug-in's window: embedded in the host's parent window,
// working on the processor of its plug-in instance (the host gives instance access), and keeping
// the host's control ports in step with every parameter the editor, a factory sound or a restore
// changes.
#include "lv2/Lv2Instance.h"
#include "lv2/Lv2Ports.h"

#include <cmath>
#include <cstring>

namespace acoustic::lv2
{
namespace
{
// Shares the processor with the running Instance and keeps, in portValues, what the host is known
// to hold for each parameter. idle compares the two and sends the differences; the editor and the
// host's window are kept at one size from either side.
class Window : public juce::Component, private juce::ComponentListener
{
public:
    Window(Instance& plugin, LV2UI_Write_Function write, LV2UI_Controller controller, void* parent,
           const LV2UI_Resize* resize)
        : instance(plugin), writePort(write), host(controller), hostResize(resize),
          editor(plugin.audioProcessor().createEditorIfNeeded())
    {
        // Unknown until the host tells or the first idle call sends them all.
        portValues.assign(instance.parameterList().size(), std::nanf(""));
        setOpaque(true);
        if (editor != nullptr)
        {
            addAndMakeVisible(*editor);
            setSize(editor->getWidth(), editor->getHeight());
            // Listens only once the first size is set, so the constructor's own sizing does not
            // come back as a change by the editor.
            editor->addComponentListener(this);
        }
        // Opened as a child of the host's native window; the window handle that instantiate passes
        // back exists from here on.
        addToDesktop(0, parent);
        setVisible(true);
        askHostForSize();
    }

    // The processor remembers its active editor, so it is told before the editor member is
    // deleted.
    ~Window() override
    {
        if (editor != nullptr)
        {
            editor->removeComponentListener(this);
            instance.audioProcessor().editorBeingDeleted(editor.get());
        }
    }

    void paint(juce::Graphics& g) override { g.fillAll(juce::Colours::black); }

    void resized() override
    {
        if (editor != nullptr)
            editor->setBounds(getLocalBounds());
    }

    // The host's new value of a control port.
    void portChanged(std::uint32_t port, float value)
    {
        // Only notes what the host holds. The parameter itself is set on the audio side, by
        // Instance::takeParameterPorts.
        if (port >= firstParameter && port - firstParameter < portValues.size())
            portValues[port - firstParameter] = value;
    }

    // Host's UI thread: runs JUCE's pending messages, then tells the host of every parameter
    // whose value its port no longer holds.
    void idle()
    {
        events->processPendingEvents();
        const auto& parameters = instance.parameterList();
        for (size_t i = 0; i < parameters.size(); ++i)
        {
            // Ports carry values in the parameter's own units, while getValue is normalised from 0
            // to 1.
            const float value = parameters[i]->convertFrom0to1(parameters[i]->getValue());
            // The starting NaN equals nothing, not even itself, so the first idle sends each port
            // the host has not yet told.
            if (value == portValues[i])
                continue;
            // Noted before it is sent, so the next idle does not send the same value again.
            portValues[i] = value;
            writePort(host, parameterPort(int(i)), sizeof(float), 0, &value);
        }
    }

    // Resizing the window passes the size on to the editor through resized. 0 tells the host that
    // it worked.
    int hostWantsSize(int width, int height)
    {
        setSize(width, height);
        return 0;
    }

private:
    // Follows an editor that resizes itself. The window's resized then sets the editor to the size
    // it already has, so the exchange stops there. Mere moves are ignored.
    void componentMovedOrResized(juce::Component&, bool, bool wasResized) override
    {
        if (wasResized && editor != nullptr)
        {
            setSize(editor->getWidth(), editor->getHeight());
            askHostForSize();
        }
    }

    void askHostForSize()
    {
        // The resize feature is optional; without it the window just keeps its own size.
        if (hostResize != nullptr && hostResize->ui_resize != nullptr)
            hostResize->ui_resize(hostResize->handle, getWidth(), getHeight());
    }

    // While a window is open, the host's UI thread runs JUCE's messages.
    juce::SharedResourcePointer<juce::HostDrivenEventLoop> events;
    Instance& instance;
    LV2UI_Write_Function writePort;
    LV2UI_Controller host;
    const LV2UI_Resize* hostResize;
    std::unique_ptr<juce::AudioProcessorEditor> editor;
    std::vector<float> portValues;
};

const LV2_Feature* feature(const LV2_Feature* const* features, const char* uri)
{
    for (auto* f = features; f != nullptr && *f != nullptr; ++f)
        if (std::strcmp((*f)->URI, uri) == 0)
            return *f;
    return nullptr;
}

// Needs instance access and a parent window, and gives null without either. The access data is the
// handle from the plug-in's own instantiate, so it must point to an Instance in the same process.
LV2UI_Handle instantiate(const LV2UI_Descriptor*, const char*, const char*, LV2UI_Write_Function write,
                         LV2UI_Controller controller, LV2UI_Widget* widget,
                         const LV2_Feature* const* features)
{
    const auto* access = feature(features, LV2_INSTANCE_ACCESS_URI);
    const auto* parent = feature(features, LV2_UI__parent);
    if (access == nullptr || access->data == nullptr || parent == nullptr || parent->data == nullptr)
        return nullptr;
    const auto* resize = feature(features, LV2_UI__resize);
    // A base class is constructed before the members, so Window's own events member would come
    // after its Component part. This pointer has the event loop in place before that.
    juce::SharedResourcePointer<juce::HostDrivenEventLoop> events;
    auto* window = new Window(*static_cast<Instance*>(access->data), write, controller, parent->data,
                              resize != nullptr ? static_cast<const LV2UI_Resize*>(resize->data) : nullptr);
    *widget = reinterpret_cast<LV2UI_Widget>(window->getWindowHandle());
    return window;
}

const void* extensionData(const char* uri)
{
    // Returning 0 asks the host to go on calling; another value would mean the window was closed.
    static const LV2UI_Idle_Interface idle{[](LV2UI_Handle ui)
                                           {
                                               static_cast<Window*>(ui)->idle();
                                               return 0;
                                           }};
    // Here the host calls the plug-in and passes the UI handle itself, so the handle in the struct
    // stays null.
    static const LV2UI_Resize resize{nullptr, [](LV2UI_Feature_Handle ui, int width, int height)
                                     { return static_cast<Window*>(ui)->hostWantsSize(width, height); }};
    if (std::strcmp(uri, LV2_UI__idleInterface) == 0)
        return &idle;
    if (std::strcmp(uri, LV2_UI__resize) == 0)
        return &resize;
    return nullptr;
}

const juce::String& uiUri()
{
    // Static, because the descriptor keeps a raw pointer into this string's text.
    static const juce::String uri = juce::String(KELMO_LV2_URI) + uiSuffix;
    return uri;
}
} // namespace
} // namespace acoustic::lv2

LV2_SYMBOL_EXPORT const LV2UI_Descriptor* lv2ui_descriptor(std::uint32_t index)
{
    using acoustic::lv2::Window;
    static const LV2UI_Descriptor descriptor{
        acoustic::lv2::uiUri().toRawUTF8(), acoustic::lv2::instantiate,
        [](LV2UI_Handle ui)
        {
            // Window's own events member goes before its Component part does; this one keeps the
            // event loop alive until the delete is done.
            juce::SharedResourcePointer<juce::HostDrivenEventLoop> events;
            delete static_cast<Window*>(ui);
        },
        [](LV2UI_Handle ui, std::uint32_t port, std::uint32_t size, std::uint32_t format, const void* buffer)
        {
            // Format 0 means a plain float for a control port; other formats and sizes are dropped
            // before the buffer is read.
            if (format == 0 && size == sizeof(float))
                static_cast<Window*>(ui)->portChanged(port, *static_cast<const float*>(buffer));
        },
        acoustic::lv2::extensionData};
    return index == 0 ? &descriptor : nullptr;
}
