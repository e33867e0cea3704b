// The application's executable. See startup/application.hpp.

#include "startup/application.hpp"

int main(int argc, char** argv) {
    return veradin::runApplication(argc, argv);
}
