// GPU skinning of a scene element.
//
//   GRPSKIN               the deformer that uploads bone, bind and root
//                         matrices before each draw of its element
//   GRPSKIN::LIMB         a bone: a transform node with a length
//   GRPSKIN::CLUSTER      one bone (its first limb) with the bind transform
//                         the model was skinned with
//   GRPSKIN::POSE         a model's bind pose, a list of owned entries
//   GRPSKIN::POSE::NODE   one entry: a node, observed, and its bind matrix
//
// Ownership: a skin owns its clusters and its two matrix arrays; limbs and
// poses belong to the model's object; the element owns the skin.
// The skinning programs hold 65 matrices of each kind, so a skin sends at
// most that many.
#pragma once

#include <cstdint>

#include "CODES.h"
#include "GRPDEFORMER.h"
#include "GRPMATRIX.h"
#include "GRPNODE.h"
#include "OBSERVER.h"
#include "ZVECTOR.h"

class GRPSKIN : public GRPDEFORMER, public GRPOBSERVER, public GRPSUBJECT {
 public:
  static constexpr int TYPE = 13;
  static constexpr uint32_t MAX_BONES = 65;

  class LIMB : public GRPNODE {
   public:
    static constexpr int KIND = 26;
    LIMB() = default;
    virtual int GetNodeKind() { return KIND; }
    void SetSize(float value) { size = value; }
    float GetSize() const { return size; }

   private:
    float size = 1.0f;  // the bone's length
  };

  class CLUSTER : public virtual GRPNAMED {
   public:
    CLUSTER() = default;
    ~CLUSTER() override = default;
    CLUSTER(const CLUSTER&) = delete;
    CLUSTER& operator=(const CLUSTER&) = delete;
    virtual int GetKind() { return GRPKIND::SKIN_CLUSTER; }

    void AddLimb(LIMB* limb) { limbs.Add(limb); }
    ZVECTOR<LIMB*>& GetLimbs() { return limbs; }

    ZVECTOR<LIMB*> limbs;      // not owned; the first is the cluster's bone
    ZVECTOR<int32_t> indices;  // the vertices the bone moves
    ZVECTOR<double> weights;   // and how much
    GRPMATRIX transform;       // the bind transform sent to the programs
    GRPMATRIX transformLink;   // kept for the model readers
  };

  class POSE {
   public:
    class NODE : public GRPOBSERVER, public GRPSUBJECT {
     public:
      NODE() = default;
      // Tells its observers while still whole, then takes a node it still
      // holds off that node's parent.
      ~NODE() override;
      int GetSubjectType() override { return GRPKIND::POSE_NODE; }
      // Stores the node and observes it.
      void SetNode(GRPNODE* value);
      GRPNODE* GetNode() const { return node; }
      // Forgets a node that is destroyed. Answers true so that the node's
      // other observers still hear of it.
      bool Notify(int message, GRPSUBJECT* subject) override;
      using GRPSUBJECT::Notify;

      GRPMATRIX bindMatrix;

     private:
      GRPNODE* node = nullptr;
    };

    POSE() = default;
    // Entries tell their skins as they go, and skins take them out of this
    // list: the list is emptied before the first one is deleted.
    virtual ~POSE();
    POSE(const POSE&) = delete;
    POSE& operator=(const POSE&) = delete;
    void AddNode(NODE* entry) { entries.Add(entry); }
    ZVECTOR<NODE*>& GetNodes() { return entries; }

   private:
    ZVECTOR<NODE*> entries;  // owned
  };

  GRPSKIN() = default;
  // Tells its observers, leaves its element, frees its matrices and clusters;
  // the pose stays with its owner.
  ~GRPSKIN() override;

  int GetDeformerType() override { return TYPE; }
  bool Bind() override { return true; }
  // Root, bind and bone matrices to the program current in the GL layer.
  // Nothing with an empty pose, without matrices or without a program.
  bool Upload() override;
  int GetSubjectType() override { return GRPKIND::SKIN; }
  // Message 2 from a pose entry takes it out of the pose. True.
  bool Notify(int message, GRPSUBJECT* subject) override;
  using GRPSUBJECT::Notify;

  void AddCluster(CLUSTER* cluster) { clusters.Add(cluster); }
  ZVECTOR<CLUSTER*>& GetClusters() { return clusters; }
  // Observes every entry, so an entry that goes leaves the pose.
  bool SetPose(POSE* value);
  POSE* GetPose() const { return pose; }
  // Appends to the pose and observes the entry; false without a pose.
  bool AddPoseNode(POSE::NODE* entry);
  ZVECTOR<POSE::NODE*>* GetPoseNodes() { return pose ? &pose->GetNodes() : nullptr; }

  // Set by GRPELEMENT::SetSkin.
  void SetElement(GRPELEMENT* value) { target = value; }
  GRPELEMENT* GetElement() const { return target; }

  // Both arrays, 16 floats per cluster, as identities. False without
  // clusters or memory.
  bool AllocateMatrices();
  const float* GetBoneMatrices() const { return boneMatrices; }
  const float* GetBindMatrices() const { return bindMatrices; }
  GRPMATRIX& GetRootMatrix() { return rootMatrix; }
  // "SkinningDiffuse", or "Skinning" for a material with texture layers; the
  // node's scale goes back to 1 and the root matrix follows its world
  // matrix. False without element or node.
  bool ChooseProgram();

 private:
  void FreeMatrices();
  // Clusters that fit the programs' arrays.
  uint32_t SentCount() const;

  GRPMATRIX rootMatrix;
  float* boneMatrices = nullptr;
  float* bindMatrices = nullptr;
  uint32_t allocatedCount = 0;
  ZVECTOR<CLUSTER*> clusters;
  POSE* pose = nullptr;
};
