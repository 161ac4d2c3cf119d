/*
 * Gives stage tests a common start and a way to log layer events. The fixture resets the shared
 * director before and after each test and puts a new scene on display, and tests move time forward
 * by stepping frames. The probe layer adds its name and the event to a list owned by the test, so
 * the order across several layers can be compared.
 */
#pragma once

#include "platform/stage/Director.h"
#include "platform/stage/Layer.h"
#include "platform/stage/Scene.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace qh::test {

// A fresh director for every test, with a scene on display.
class StageFixture : public ::testing::Test {
protected:
    // A derived fixture that overrides this has to call it first, since its own nodes need the
    // scene made here.
    void SetUp() override
    {
        Director::instance().reset();
        scene = Scene::create();
        Director::instance().runWithScene(scene);
    }
    void TearDown() override { Director::instance().reset(); }

    Director& director() { return Director::instance(); }
    void frames(int count, float dt = 1.0f / 60) { director().stepFrames(count, dt); }

    RefPtr<Scene> scene;
};

// A layer that writes what happens to it into a shared journal.
class ProbeLayer : public Layer {
public:
    static RefPtr<ProbeLayer> create(std::string name, std::vector<std::string>& journal)
    {
        return RefPtr<ProbeLayer>(new ProbeLayer(std::move(name), journal));
    }
    void onEnter() override
    {
        // Written before the base class runs, so this entry comes ahead of whatever the base call
        // causes to be logged.
        m_journal.push_back(m_name + ":enter");
        Layer::onEnter();
    }
    void onExit() override
    {
        m_journal.push_back(m_name + ":exit");
        Layer::onExit();
    }
    void onEnterTransitionFinished() override
    {
        m_journal.push_back(m_name + ":enterFinished");
        Layer::onEnterTransitionFinished();
    }
    void onExitTransitionStarted() override
    {
        m_journal.push_back(m_name + ":exitStarted");
        Layer::onExitTransitionStarted();
    }

private:
    ProbeLayer(std::string name, std::vector<std::string>& journal)
        : m_name(std::move(name))
        , m_journal(journal)
    {
    }
    std::string m_name;
    // A reference, so the list must outlive the layer.
    std::vector<std::string>& m_journal;
};

} // namespace qh::test
