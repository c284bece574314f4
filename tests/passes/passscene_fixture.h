// A retained scene on a real context for the pass tests: a 32 x 32 colour
// target with a depth-stencil buffer, a camera at (0, 0, 10) looking down -z,
// and helpers that make coloured planes. Elements handed to the scene belong
// to it; nodes, materials, textures and the elements kept out of the scene
// belong to the fixture and outlive the scene.
#pragma once

#include <GL/glew.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <memory>
#include <vector>

#include "GLFixture.h"
#include "GRPCAMERA.h"
#include "GRPELEMENT.h"
#include "GRPGL.h"
#include "GRPMATERIAL.h"
#include "GRPOBJECTBUILDER.h"
#include "GRPSCENE.h"
#include "GRPSHADER.h"
#include "GRPSHADERLIBRARY.h"
#include "GRPTEXTURE.h"
#include "pass_probes.h"

typedef std::array<unsigned char, 4> RGBA;

inline const RGBA Black{0, 0, 0, 255}, Red{255, 0, 0, 255}, Green{0, 255, 0, 255}, Blue{0, 0, 255, 255};

class PassScene : public GLFixture {
 protected:
  static constexpr int Size = 32;

  PassScene() : GLFixture(Size, Size) {}
  void SetUp() override {
    GLFixture::SetUp();
    if (HasFatalFailure()) return;
    GRPCURRENTPROGRAM::Reset();
    GRPSHADERLIBRARY::Release();
    GRPSHADERLIBRARY::Instance()->CreateDefaults();
    glGenTextures(1, &colour);
    glBindTexture(GL_TEXTURE_2D, colour);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, Size, Size, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    glBindTexture(GL_TEXTURE_2D, 0);
    glGenRenderbuffers(1, &depthStencil);
    glBindRenderbuffer(GL_RENDERBUFFER, depthStencil);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8, Size, Size);
    glGenFramebuffers(1, &framebuffer);
    BindTarget();
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, colour, 0);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, depthStencil);
    ASSERT_EQ(glCheckFramebufferStatus(GL_FRAMEBUFFER), static_cast<GLenum>(GL_FRAMEBUFFER_COMPLETE));
    screen = std::make_unique<PLAINSCREEN>(Size, Size);
    scene = std::make_unique<GRPSCENE>(screen.get());
    ASSERT_TRUE(scene->Init(GRPSCENE::INIT_ALL));
    camera = scene->CreateCamera();
    ASSERT_NE(camera, nullptr);
    camera->SetName("front");
    camera->SetPosition(0.0f, 0.0f, 10.0f);
    scene->SelectCameraByPointer(camera);
    ClearFrame();
  }
  void TearDown() override {
    scene.reset();
    screen.reset();
    looseElements.clear();
    nodes.clear();
    materials.clear();
    textures.clear();
    GRPGL::RENDERBUFFER::BindFramebuffer(0);
    glDeleteFramebuffers(1, &framebuffer);
    glDeleteRenderbuffers(1, &depthStencil);
    glDeleteTextures(1, &colour);
    GRPMATERIALLIBRARY::DestroyInstance();
    GRPSHADERLIBRARY::Release();
    GRPCURRENTPROGRAM::Reset();
    GLFixture::TearDown();
  }

  void BindTarget() { GRPGL::RENDERBUFFER::BindFramebuffer(framebuffer); }
  // Black, depth 1, stencil 0, with every write mask open.
  void ClearFrame() {
    BindTarget();
    GRPGL::SetColorMask(true, true, true, true, true);
    GRPGL::SetDepthMask(true);
    GRPGL::SetStencilMask(255);
    GRPGL::SetStencilTest(false);
    GRPGL::SetClearColor(0.0f, 0.0f, 0.0f, 1.0f);
    GRPGL::SetClearDepth(1.0f);
    GRPGL::Clear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
  }
  // Pixels of whatever framebuffer is bound for reading.
  static RGBA Read(int x, int y) {
    RGBA pixel{};
    glReadPixels(x, y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixel.data());
    return pixel;
  }
  static int ReadStencil(int x, int y) {
    GLubyte value = 0;
    glReadPixels(x, y, 1, 1, GL_STENCIL_INDEX, GL_UNSIGNED_BYTE, &value);
    return value;
  }
  static float ReadDepth(int x, int y) {
    GLfloat value = 0;
    glReadPixels(x, y, 1, 1, GL_DEPTH_COMPONENT, GL_FLOAT, &value);
    return value;
  }

  GRPTEXTURE* Texture(RGBA texel) {
    textures.push_back(std::make_unique<GRPTEXTURE>());
    textures.back()->SetLinearSampling(false);
    textures.back()->SetMipmaps(false);
    EXPECT_TRUE(textures.back()->Create(texel.data(), 0, 1, 1, 4, 32, 0));
    return textures.back().get();
  }
  // A material of the diffuse colour (alpha is the opacity), textured when
  // asked.
  GRPMATERIAL* Material(RGBA diffuse, float opacity = 1.0f, bool textured = false) {
    materials.push_back(std::make_unique<GRPMATERIAL>());
    GRPMATERIAL* material = materials.back().get();
    material->GetAttributes().SetDiffuse(GRPCOLOR(diffuse[0] / 255.0f, diffuse[1] / 255.0f, diffuse[2] / 255.0f, 1.0f));
    material->GetAttributes().SetOpacity(opacity);
    if (textured) material->SetTexture(0, Texture(diffuse));
    return material;
  }
  // A fixture node, placed and scaled, with its matrices built.
  GRPNODE* Node(float x, float y, float z, float scale) {
    nodes.push_back(std::make_unique<GRPNODE>());
    GRPNODE* node = nodes.back().get();
    node->SetPosition(x, y, z);
    node->SetScale(scale, scale, scale);
    node->Update();
    node->UpdateWorldMatrix();
    return node;
  }
  // A plane ("Diffuse") facing +z (orientation 1) or +x with back faces
  // (orientation 2), on a fixture node.
  GRPELEMENT* Plane(GRPMATERIAL* material, float z, float scale = 3.0f, int orientation = 1, float x = 0.0f,
                    bool twoSided = false) {
    GRPELEMENT* plane = GRPOBJECTBUILDER::CreatePlane(orientation, twoSided || orientation != 1);
    EXPECT_NE(plane, nullptr);
    GRPNODE* node = Node(x, 0.0f, z, scale);
    node->SetMaterial(material);
    plane->SetNode(node);
    plane->SetProgram(GRPSHADERLIBRARY::Find("Diffuse"));
    return plane;
  }
  // A plane in the scene's main list; the scene deletes it.
  GRPELEMENT* ScenePlane(GRPMATERIAL* material, float z, float scale = 3.0f, bool twoSided = false) {
    GRPELEMENT* plane = Plane(material, z, scale, 1, 0.0f, twoSided);
    EXPECT_TRUE(scene->AddElement(plane));
    return plane;
  }
  // A plane the fixture keeps, for passes with lists of their own.
  GRPELEMENT* LoosePlane(GRPMATERIAL* material, float z, float scale = 3.0f, int orientation = 1, float x = 0.0f) {
    looseElements.emplace_back(Plane(material, z, scale, orientation, x));
    return looseElements.back().get();
  }
  // Moves the pass to the front of the scene's pass vector.
  void PutFirst(GRPPASS* pass) {
    std::vector<GRPPASS*>& passes = scene->GetPasses();
    passes.erase(std::remove(passes.begin(), passes.end(), pass), passes.end());
    passes.insert(passes.begin(), pass);
  }
  // The pass leaves the scene's vector and is deleted.
  void DeletePass(GRPPASS* pass) {
    std::vector<GRPPASS*>& passes = scene->GetPasses();
    passes.erase(std::remove(passes.begin(), passes.end(), pass), passes.end());
    delete pass;
  }

  GLuint colour = 0, depthStencil = 0, framebuffer = 0;
  std::unique_ptr<PLAINSCREEN> screen;
  std::unique_ptr<GRPSCENE> scene;
  GRPCAMERA* camera = nullptr;
  std::vector<std::unique_ptr<GRPTEXTURE>> textures;
  std::vector<std::unique_ptr<GRPMATERIAL>> materials;
  std::vector<std::unique_ptr<GRPNODE>> nodes;
  std::vector<std::unique_ptr<GRPELEMENT>> looseElements;
};
