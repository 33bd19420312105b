// One nginx for the whole run (the pool delivers through the application
// object, so there is one).
#include <QCoreApplication>

#include <gtest/gtest.h>

#include "HttpTestEnv.h"
#include "update/HttpThreadPool.h"
#include "update/TcpConnection.h"

TNginx* g_nginx = nullptr;

namespace {

class TNginxEnvironment : public ::testing::Environment {
public:
    void SetUp() override {
        g_nginx = new TNginx;
        const std::string error = g_nginx->Start();
        ASSERT_TRUE(error.empty()) << error;
        TTcpConnection::SetExtraCaFile(g_nginx->Pki.CaFile);
    }
    void TearDown() override {
        THttpThreadPool::Instance().Shutdown();
        delete g_nginx;
        g_nginx = nullptr;
    }
};

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    ::testing::AddGlobalTestEnvironment(new TNginxEnvironment);
    return RUN_ALL_TESTS();
}
