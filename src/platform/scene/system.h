#pragma once
// An engine-wide service the frame loop calls at fixed points (physics, network, ads, audio,
// rendering). Systems are added once at start-up and live as long as the engine.
namespace flipstick {

class Scene;

class EngineSystem {
 public:
  virtual ~EngineSystem() = default;
  // After input is sampled: deliver service events (network, ads) to components.
  virtual void DeliverEvents() {}
  // One fixed physics step of `dt` seconds, then its contact and trigger callbacks.
  virtual void PhysicsStep(float /*dt*/) {}
  // After every component and routine ran this frame, before rendering.
  virtual void LateFrame() {}
  virtual void Render() {}
  // Before the objects of `scene` are destroyed by a scene load.
  virtual void SceneUnloading(Scene&) {}
  // After the components' OnApplicationQuit, before the program ends.
  virtual void ApplicationQuitting() {}
};

}  // namespace flipstick
