#include "app/tapplication.h"
#include "uzorbelinge.h"

int main(int argc, char *argv[])
{
    TApplication application(argc, argv);
    RequireDerivedFormResource = true;
    Application->Initialize();
    Application->CreateForm(f_zorbelinge);
    Application->Run();
    return 0;
}
